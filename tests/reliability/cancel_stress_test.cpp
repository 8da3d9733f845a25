// A cancel event signalled from another thread at random moments while long
// streams are written: the output holds only whole frames, and the
// diagnostic copy holds the same frames.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Dravik.h"
#include "support/drives.h"
#include "support/stream_parser.h"
#include "support/temp_dir.h"
#include "writer/writer_test_util.h"

namespace dravik::test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

struct Streams {
  ParsedStream output;
  ParsedStream copy;
};

// Three pictures of 400 copies each, with the event set after `delay`.
Streams WriteWhileCancelling(DriveMap& drives, bool manualReset, std::chrono::microseconds delay) {
  TempDir dir;
  const std::string path = dir.File("stream.y4m");
  const std::filesystem::path copyPath = drives.Folder('P') / "1" / "out_01.yuv";
  HANDLE cancel = CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr);
  {
    CDravik writer;
    writer.m_bDebugCopy = 1;
    EXPECT_EQ(writer.InitYUV(CreateOutputFile(path), kWidth, kHeight, 0, 0x00204060u, 0), 1);
    std::thread canceller([&] {
      std::this_thread::sleep_for(delay);
      SetEvent(cancel);
    });
    const std::vector<uint8_t> pictures[] = {SolidPicture(32, 32, 200, 10, 10),
                                             SolidPicture(kWidth, kHeight, 10, 200, 10),
                                             SolidPicture(100, 20, 10, 10, 200)};
    const int sizes[][2] = {{32, 32}, {kWidth, kHeight}, {100, 20}};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(writer.AppendFrame(pictures[i].data(), sizes[i][0], sizes[i][1], 400, cancel), 1);
    }
    canceller.join();
    writer.CloseFile();
  }
  CloseHandle(cancel);
  const size_t frameBytes = FrameBytes(kWidth, kHeight);
  Streams run{ParseStream(ReadFileBytes(path), frameBytes, true, true),
              ParseStream(ReadFileBytes(copyPath), frameBytes, true, true)};
  std::filesystem::remove(copyPath);
  return run;
}

TEST(CancelStress, ACancelAtAnyMomentLeavesWholeFramesInBothStreams) {
  DriveMap drives;
  std::filesystem::create_directories(drives.Folder('P') / "1");
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> delays(0, 4000);
  for (int round = 0; round < 16; ++round) {
    const bool manualReset = round % 2 == 0;
    const std::chrono::microseconds delay(delays(random));
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(delay.count()) + " us" +
                 (manualReset ? ", manual reset" : ", auto reset"));
    Streams run = WriteWhileCancelling(drives, manualReset, delay);
    EXPECT_TRUE(run.output.complete);
    EXPECT_TRUE(run.copy.complete);
    EXPECT_EQ(run.output.header, run.copy.header);
    EXPECT_EQ(run.output.frames.size(), run.copy.frames.size());
    EXPECT_TRUE(run.output.frames == run.copy.frames);
    // Pictures differ in colour, so runs of equal frames are the calls. An
    // auto-reset event stops one call only; a manual-reset one every call
    // from the first that saw it.
    std::vector<size_t> runs;
    for (size_t i = 0; i < run.output.frames.size(); ++i) {
      if (i == 0 || run.output.frames[i] != run.output.frames[i - 1]) runs.push_back(0);
      ++runs.back();
    }
    size_t cut = 0, total = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      total += runs[i];
      if (runs[i] < 400) ++cut;
      if (manualReset && i + 1 < runs.size()) {
        EXPECT_EQ(runs[i], 400u);
      }
    }
    EXPECT_LE(cut, 1u);
    if (!manualReset) {
      EXPECT_GE(total, 800u);
    }
  }
}

}  // namespace
}  // namespace dravik::test
