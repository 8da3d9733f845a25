// Ctrl-C during a long stream: whole frames, exit status 130, the count.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "fixtures.h"
#include "program.h"

namespace e2e {
namespace {

const testpic::Rgb kWhite{255, 255, 255};
constexpr size_t kRecord = kFrameMarkerBytes + 352 * 288 * 3 / 2;

// The count in "cancelled: N whole frames written to ...".
size_t CancelledCount(const std::string& errors) {
  const size_t at = errors.find("cancelled: ");
  if (at == std::string::npos) return SIZE_MAX;
  return std::strtoul(errors.c_str() + at + 11, nullptr, 10);
}

// 3250 frames, about 500 MB: long enough to be interrupted, and bounded should
// the interrupt miss.
const std::vector<std::string> kLongShow = {"--pal", "--size", "352x288", "-d", "130"};

TEST(CancelE2E, CtrlCEndsAFileAfterAWholeFrame) {
  const std::string picture = PlainBmp("cancel.bmp", 64, 48, kWhite);
  const std::string out = TempPath("cancel.y4m");
  std::vector<std::string> args = kLongShow;
  args.insert(args.end(), {"-o", out, picture});
  Running running(args, {});
  // Once the stream is under way.
  const Finished finished = InterruptOnceWritten(running, out, 20 * kRecord);
  ASSERT_TRUE(finished.exited);
  EXPECT_EQ(finished.status, 130);
  const Stream stream = FramedFile(out);
  EXPECT_TRUE(stream.Whole());
  EXPECT_GE(stream.Frames(), 20u);
  EXPECT_EQ(CancelledCount(finished.errors), stream.Frames()) << finished.errors;
}

// Two at once: the program may end on the second before its stream is
// closed, but never leaves its temporary file behind, and never touches the
// earlier file unless the stream was moved into place whole.
TEST(CancelE2E, ASecondCtrlCLeavesNoTemporaryFile) {
  const std::string picture = PlainBmp("cancel.bmp", 64, 48, kWhite);
  const std::string out = TempPath("twice.y4m");
  testpic::WriteFile(out, {'o', 'l', 'd'});
  std::vector<std::string> args = kLongShow;
  args.insert(args.end(), {"-o", out, picture});
  Running running(args, {});
  for (int i = 0; i < 5000 && StagedBeside(out).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  running.Interrupt();
  running.Interrupt();
  const Finished finished = running.Wait();
  EXPECT_TRUE(StagedBeside(out).empty());
  if (ReadText(out) != "old") {
    EXPECT_TRUE(FramedFile(out).Whole());
  }
  EXPECT_TRUE(!finished.exited || finished.status == 130) << finished.errors;
}

TEST(CancelE2E, CtrlCEndsAPipeAfterAWholeFrameAndClosesIt) {
  const std::string picture = PlainBmp("cancel.bmp", 64, 48, kWhite);
  std::vector<std::string> args = kLongShow;
  args.push_back(picture);
  Running running(args, StdoutTo::Pipe());
  // Part of a frame: the program is in the middle of writing.
  std::string stream = running.ReadStdout(5 * kRecord + 1000);
#ifndef _WIN32
  // The program enlarged the pipe as far as the system lets it.
  size_t largest = 0;
  if (FILE* limit = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
    if (std::fscanf(limit, "%zu", &largest) != 1) largest = 0;
    std::fclose(limit);
  }
  if (largest >= (1u << 20)) {
    EXPECT_GT(running.StdoutPipeBuffer(), 64u << 10);  // the default
  }
#endif
  running.Interrupt();
  for (std::string more; !(more = running.ReadStdout(1 << 20)).empty();) stream += more;
  const Finished finished = running.Wait();
  ASSERT_TRUE(finished.exited);
  EXPECT_EQ(finished.status, 130);
  const Stream read = Stream::Framed({stream.begin(), stream.end()});
  EXPECT_TRUE(read.Whole());
  EXPECT_EQ(CancelledCount(finished.errors), read.Frames()) << finished.errors;
}

// The first Ctrl-C cannot end a write into a pipe that nobody reads; the
// second ends the program all the same.
TEST(CancelE2E, ASecondCtrlCEndsAProgramStuckOnAStoppedReader) {
  const std::string picture = PlainBmp("cancel.bmp", 64, 48, kWhite);
  std::vector<std::string> args = kLongShow;
  args.push_back(picture);
  Running running(args, StdoutTo::Pipe());
  ASSERT_EQ(running.ReadStdout(2 * kRecord).size(), 2 * kRecord);
  // Reading stops: the pipe fills and the program blocks in its write.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  running.Interrupt();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  running.Interrupt();
  // Should the program still be stuck, closing the pipe ends it with a
  // failed write, and the test fails instead of hanging.
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended) running.CloseStdout();
  });
  const Finished finished = running.Wait();
  ended = true;
  watchdog.join();
  EXPECT_FALSE(finished.exited) << "status " << finished.status << ": " << finished.errors;
}

}  // namespace
}  // namespace e2e
