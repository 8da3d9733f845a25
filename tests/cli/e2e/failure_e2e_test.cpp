// Pictures that cannot be read, outputs that cannot be written, command
// lines that cannot be used.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "program.h"
#ifndef _WIN32
#  include <fcntl.h>
#  include <stdlib.h>
#  include <unistd.h>

#  include "support/encoded_pictures.h"
#endif

namespace e2e {
namespace {

const testpic::Rgb kWhite{255, 255, 255};

bool mentions(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<unsigned char> lying_bmp() {
  auto bytes = testpic::bmp_file(8, 8, 24, false, plain(kWhite));
  bytes[19] = 0x10;  // width 4104: the pixels end long before
  return bytes;
}

std::vector<unsigned char> cut(std::vector<unsigned char> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

struct BrokenPicture {
  std::string name;
  std::vector<unsigned char> bytes;
  std::string reason;
};

std::vector<BrokenPicture> broken_pictures() {
#ifdef _WIN32
  const auto jpeg = testpic::read_file(DRAVIK_SAMPLES_DIR "/harbour.jpg");
#else
  const auto jpeg = testpic::jpeg_file(256, 256, testpic::distinct);
#endif
  return {
      {"cut.jpg", cut(jpeg, jpeg.size() / 2), "corrupt JPEG"},
      {"lying.bmp", lying_bmp(), "truncated bitmap"},
      {"huge.png", testpic::png_header_only(100000, 100000),
       "100000 x 100000 pixels, more than the 1 GiB limit"},
      {"text.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}, "not a BMP, JPEG or PNG picture"},
      {"empty.png", {}, "not a BMP, JPEG or PNG picture"},
  };
}

TEST(FailureE2E, ABrokenPictureStopsTheShowAfterWholeFrames) {
  const std::string good = plain_bmp("good.bmp", 64, 48, kWhite);
  for (const BrokenPicture& broken : broken_pictures()) {
    const std::string path = saved(broken.name, broken.bytes);
    const std::string out = temp_path("broken.y4m");
    const Finished finished = run({"--pal", "-d", "1", "-o", out, good, path, good});
    EXPECT_TRUE(finished.exited);
    EXPECT_EQ(finished.status, 1) << broken.name;
    EXPECT_TRUE(mentions(finished.errors, path + ": ")) << finished.errors;
    EXPECT_TRUE(mentions(finished.errors, broken.reason)) << finished.errors;
    const Stream stream = framed_file(out);
    EXPECT_TRUE(stream.whole());
    EXPECT_EQ(stream.frames(), 25u) << broken.name;
  }
}

TEST(FailureE2E, KeepGoingSkipsBrokenPicturesWithAWarning) {
  const std::string good = plain_bmp("good.bmp", 64, 48, kWhite);
  const std::string lying = saved("lying.bmp", lying_bmp());
  const std::string out = temp_path("skipped.y4m");
  const Finished finished = run({"--keep-going", "--pal", "-d", "1", "-o", out, good, lying, good});
  EXPECT_EQ(finished.status, 0) << finished.errors;
  EXPECT_TRUE(mentions(finished.errors, "warning: skipped " + lying)) << finished.errors;
  EXPECT_EQ(framed_file(out).frames(), 50u);

  const Finished none = run({"--keep-going", "-o", out, lying});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(mentions(none.errors, "no picture could be read")) << none.errors;
}

TEST(FailureE2E, AReaderThatLeavesEndsTheProgramWithAMessageNotASignal) {
  const std::string good = plain_bmp("good.bmp", 64, 48, kWhite);
  Running running({"--pal", "-d", "60", good}, StdoutTo::pipe());
  EXPECT_EQ(running.read_stdout(1000).size(), 1000u);
  running.close_stdout();
  const Finished finished = running.wait();
  ASSERT_TRUE(finished.exited) << "ended by a signal";
  EXPECT_EQ(finished.status, 1);
  EXPECT_TRUE(mentions(finished.errors, "cannot write to standard output: the reader closed the pipe"))
      << finished.errors;
}

TEST(FailureE2E, AFullDiskEndsTheProgramWithAMessage) {
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string good = plain_bmp("good.bmp", 64, 48, kWhite);
  const Finished finished = run({"--pal", "-o", "/dev/full", good});
  ASSERT_TRUE(finished.exited);
  EXPECT_EQ(finished.status, 1);
  EXPECT_TRUE(mentions(finished.errors, "the disk is full")) << finished.errors;
}

TEST(FailureE2E, UnusableCommandLinesCreateNoOutput) {
  const std::string good = plain_bmp("good.bmp", 64, 48, kWhite);
  const std::string out = temp_path("never.y4m");
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {{"--size", "721x576", "-o", out, good}, "the width must be even"},
      {{"--size", "30000x30000", "-o", out, good}, "too large"},
      {{"--fps", "24", "--interlaced", "tff", "-o", out, good}, "--interlaced"},
      {{"-o", out}, "no pictures"},
  };
  for (const Case& c : cases) {
    const Finished finished = run(c.args);
    EXPECT_EQ(finished.status, 2) << c.reason;
    EXPECT_TRUE(mentions(finished.errors, c.reason)) << finished.errors;
    EXPECT_FALSE(file_exists(out));
  }
  const Finished nowhere = run({"-o", temp_path("no/such/folder/out.y4m"), good});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_TRUE(mentions(nowhere.errors, "no/such/folder/out.y4m: ")) << nowhere.errors;
}

#ifndef _WIN32
// The controlling side of a new pseudo-terminal; the program gets its other side.
struct Terminal {
  int controller = posix_openpt(O_RDWR | O_NOCTTY);
  std::string path() const { return ptsname(controller); }
  bool ready() { return controller >= 0 && grantpt(controller) == 0 && unlockpt(controller) == 0; }
  ~Terminal() { close(controller); }
  // What the program wrote to it so far.
  std::string output() {
    std::string text;
    fcntl(controller, F_SETFL, O_NONBLOCK);
    char block[4096];
    ssize_t got;
    while ((got = read(controller, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(got));
    return text;
  }
};

TEST(TerminalE2E, RefusesToWriteVideoToATerminal) {
  Terminal terminal;
  ASSERT_TRUE(terminal.ready());
  const std::string good = plain_bmp("good.bmp", 64, 48, kWhite);
  const Finished finished = run({good}, StdoutTo::file(terminal.path()));
  EXPECT_EQ(finished.status, 1);
  EXPECT_TRUE(mentions(finished.errors, "standard output is a terminal")) << finished.errors;
}

TEST(TerminalE2E, ProgressLineOnlyOnATerminalAndNotWhenQuiet) {
  const std::string good = plain_bmp("good.bmp", 64, 48, kWhite);
  for (bool quiet : {false, true}) {
    Terminal terminal;
    ASSERT_TRUE(terminal.ready());
    std::vector<std::string> args = {"--pal", "-d", "2", "-o", temp_path("progress.y4m"), good, good};
    if (quiet) args.insert(args.begin(), "-q");
    Running running(args, {}, terminal.path());
    EXPECT_EQ(running.wait().status, 0);
    const std::string shown = terminal.output();
    if (quiet) {
      EXPECT_EQ(shown, "");
    } else {
      EXPECT_TRUE(mentions(shown, "2/2 pictures  100/100 frames")) << shown;
    }
  }
  // Standard error collected in a file, not a terminal: no progress line.
  EXPECT_EQ(run({"--pal", "-d", "2", "-o", temp_path("progress.y4m"), good}).errors, "");
}
#endif

}  // namespace
}  // namespace e2e
