// The stretch of AppendFrame works in memory kept from earlier calls on the
// same thread; when that memory cannot be had the call writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Dravik.h"
#include "support/alloc_fail.h"
#include "support/debug_capture.h"
#include "support/stream_parser.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 480;
const std::string kHeader = "YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0\n";

// Pictures larger than the frame in one direction or both, each stretched.
struct Larger {
  int width, height;
};
constexpr Larger kLarger[] = {{1920, 1080}, {800, 300}, {100, 600}, {1024, 768}};

std::vector<uint8_t> Gradient(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 / 3);
  return pixels;
}

TEST(StretchMemory, RepeatedStretchesAllocateNothing) {
  TempDir dir;
  CDravik writer;
  ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), kWidth, kHeight, 0, 0u, 0), 1);
  std::vector<std::vector<uint8_t>> pictures;
  for (const Larger& p : kLarger) pictures.push_back(Gradient(p.width, p.height));
  // The first stretch may set up the memory it works in.
  ASSERT_EQ(writer.AppendFrame(pictures[0].data(), kLarger[0].width, kLarger[0].height, 1, nullptr), 1);
  {
    AllocFailure noMemory;
    for (int round = 0; round < 3; ++round) {
      for (size_t i = 0; i < pictures.size(); ++i) {
        ASSERT_EQ(writer.AppendFrame(pictures[i].data(), kLarger[i].width, kLarger[i].height, 1, nullptr), 1)
            << kLarger[i].width << " x " << kLarger[i].height;
      }
    }
    EXPECT_EQ(noMemory.Calls(), 0u);
  }
  writer.CloseFile();
  const ParsedStream stream =
      ParseStream(ReadFileBytes(dir.File("o")), FrameBytes(kWidth, kHeight), true, true);
  EXPECT_TRUE(stream.complete);
  EXPECT_EQ(stream.frames.size(), 1 + 3 * pictures.size());
}

// A thread of its own has no stretch memory yet, so its first stretch must
// allocate.
TEST(StretchMemory, AStretchWithoutItsMemoryWritesNothingAndReturns0) {
  TempDir dir;
  CDravik writer;
  ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), kWidth, kHeight, 0, 0u, 0), 1);
  const std::vector<uint8_t> picture = Gradient(1280, 720);
  const std::vector<uint8_t> small = SolidPicture(64, 48, 1, 2, 3);
  int failed = -1, centred = -1, recovered = -1;
  DravikResult failure{};
  bool fired = false;
  std::vector<std::string> messages;
  std::thread([&] {
    {
      DebugCapture capture;
      // The stretch's memory is the first allocation; later ones (Wine's
      // debug output on a thread of this kind makes some) are left alone.
      AllocFailure noMemory(1);
      failed = writer.AppendFrame(picture.data(), 1280, 720, 3, nullptr);
      fired = noMemory.Fired();
      DravikLastResult(&writer, &failure);
      // A centred picture needs no such memory.
      centred = writer.AppendFrame(small.data(), 64, 48, 1, nullptr);
      messages = capture.Messages();
    }
    recovered = writer.AppendFrame(picture.data(), 1280, 720, 2, nullptr);
  }).join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(failure.cause, kDravikCauseNoMemory);
  EXPECT_TRUE(fired);
  EXPECT_EQ(centred, 1);
  EXPECT_EQ(messages, std::vector<std::string>{"\nError while malloc."});
  EXPECT_EQ(recovered, 1);
  writer.CloseFile();

  // The header, the centred frame and the two recovered copies: no frame of
  // background for the failed call.
  const std::vector<unsigned char> bytes = ReadFileBytes(dir.File("o"));
  ASSERT_GE(bytes.size(), kHeader.size());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + kHeader.size()), kHeader);
  const ParsedStream stream = ParseStream(bytes, FrameBytes(kWidth, kHeight), true, true);
  EXPECT_TRUE(stream.complete);
  ASSERT_EQ(stream.frames.size(), 3u);
  EXPECT_NE(stream.frames[0], stream.frames[1]);
  EXPECT_EQ(stream.frames[1], stream.frames[2]);
}

}  // namespace
}  // namespace dravik::test
