// ConvertToYUV, ConvertRGBToYUV and AppendYUVFrame: a frame converted on any
// thread, then written as AppendFrame writes its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Dravik.h"
#include "signalling_pipe.h"
#include "support/alloc_fail.h"
#include "support/debug_capture.h"
#include "support/drives.h"
#include "support/pipe.h"
#include "support/stream_parser.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

// Compares two routes to the same stream: AppendFrame, which takes a picture, and a separate
// conversion whose result goes to AppendYUVFrame. ConvertToYUV takes the bottom-up BGR picture,
// ConvertRGBToYUV a top-down RGB one, and both are held to the bytes of ImageToYUV. The
// conversions write into the caller's buffer at the writer's current size, so a writer must be
// opened first unless 60 x 30 is wanted. The append tests then cover repeat counts, cancelling,
// broken outputs, absent buffers and a header still to be written.
constexpr char kYuvCancelMessage[] = "In CDravik::AppendYUVFrame: User cancelled the operation.";
constexpr uint8_t kPoison = 0xa5;

// A picture whose every byte differs from its neighbours', seeded so that
// pictures differ from each other.
std::vector<uint8_t> Pattern(int width, int height, unsigned seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  unsigned state = seed * 2654435761u + 1;
  for (uint8_t& byte : pixels) {
    // Unsigned arithmetic wraps, so the sequence is the same on every run. The byte comes from
    // bits 16 to 23 because the lowest bits of such a generator repeat after very few steps; seed
    // 0 starts from state 1 and gives 198 as its first byte.
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return pixels;
}

std::vector<uint8_t> ViaConvertToYUV(const CDravik& writer, const std::vector<uint8_t>& picture) {
  // The size comes from the writer, as the conversion takes none. The poison makes bytes that the
  // conversion leaves out differ from a full result. Taking the writer as const also requires
  // ConvertToYUV to be callable on a const object.
  std::vector<uint8_t> frame(FrameBytes(writer.m_nWidth, writer.m_nHeight), kPoison);
  EXPECT_EQ(writer.ConvertToYUV(picture.data(), frame.data()), 1);
  return frame;
}

TEST(ConvertToYUV, GivesTheBytesOfImageToYUV) {
  struct Size {
    int width, height;
  };
  // The sizes run from 4 x 2, whose chroma planes hold one row of two samples, to 1924 x 1082,
  // whose sides are not multiples of 8.
  for (const Size size : {Size{64, 32}, Size{720, 576}, Size{1924, 1082}, Size{4, 2}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    TempDir dir;
    CDravik writer;
    ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), size.width, size.height, 1, 0u, 0), 1);
    const auto picture = Pattern(size.width, size.height, 7);
    std::vector<uint8_t> expected(FrameBytes(size.width, size.height));
    ASSERT_EQ(writer.ImageToYUV(picture.data(), expected.data()), 1);
    EXPECT_EQ(ViaConvertToYUV(writer, picture), expected);
    writer.CloseFile();
  }
  // Before any opening the writer's frame is 60 x 30, for both.
  CDravik fresh;
  const auto picture = Pattern(60, 30, 3);
  std::vector<uint8_t> expected(FrameBytes(60, 30));
  ASSERT_EQ(fresh.ImageToYUV(picture.data(), expected.data()), 1);
  EXPECT_EQ(ViaConvertToYUV(fresh, picture), expected);
}

TEST(ConvertToYUV, NullArgumentsWriteNothing) {
  CDravik writer;
  const auto picture = Pattern(60, 30, 1);
  std::vector<uint8_t> frame(FrameBytes(60, 30), kPoison);
  // The destination is valid here, so its poison can show that nothing was written before the
  // missing source was noticed.
  EXPECT_EQ(writer.ConvertToYUV(nullptr, frame.data()), 0);
  EXPECT_EQ(frame, std::vector<uint8_t>(frame.size(), kPoison));
  EXPECT_EQ(writer.ConvertToYUV(picture.data(), nullptr), 0);
}

// The picture as ConvertRGBToYUV takes it: rows turned over, red and blue
// swapped.
std::vector<uint8_t> TopDownRgb(const std::vector<uint8_t>& bgr, int width, int height) {
  std::vector<uint8_t> rgb(bgr.size());
  const size_t row = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    // For 4 x 2 a row is 12 bytes: output row 0 is read from byte 12, output row 1 from byte 0.
    const uint8_t* from = bgr.data() + (height - 1 - y) * row;
    uint8_t* to = rgb.data() + y * row;
    for (size_t x = 0; x < row; x += 3) {
      to[x] = from[x + 2];
      to[x + 1] = from[x + 1];
      to[x + 2] = from[x];
    }
  }
  return rgb;
}

TEST(ConvertRGBToYUV, GivesTheBytesOfConvertToYUVInOnePass) {
  struct Size {
    int width, height;
  };
  // 0 x 0: a fresh writer's 60 x 30.
  for (const Size size : {Size{0, 0}, Size{4, 2}, Size{720, 576}, Size{1924, 1082}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    TempDir dir;
    CDravik writer;
    if (size.width > 0) {
      ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), size.width, size.height, 1, 0u, 0), 1);
    }
    // Read back from the writer, since the 0 x 0 case skips the opening and has to work with the
    // writer's own size.
    const int width = writer.m_nWidth;
    const int height = writer.m_nHeight;
    const auto picture = Pattern(width, height, 11);
    const auto rgb = TopDownRgb(picture, width, height);
    std::vector<uint8_t> frame(FrameBytes(width, height), kPoison);
    EXPECT_EQ(writer.ConvertRGBToYUV(rgb.data(), frame.data()), 1);
    EXPECT_EQ(frame, ViaConvertToYUV(writer, picture));
    EXPECT_EQ(rgb, TopDownRgb(picture, width, height));  // only read
    writer.CloseFile();
  }
}

TEST(ConvertRGBToYUV, NullArgumentsWriteNothing) {
  CDravik writer;
  const auto picture = Pattern(60, 30, 1);
  std::vector<uint8_t> frame(FrameBytes(60, 30), kPoison);
  EXPECT_EQ(writer.ConvertRGBToYUV(nullptr, frame.data()), 0);
  EXPECT_EQ(frame, std::vector<uint8_t>(frame.size(), kPoison));
  EXPECT_EQ(writer.ConvertRGBToYUV(picture.data(), nullptr), 0);
}

// Threads convert different pictures at once, while this one appends.
TEST(ConvertToYUV, SeveralThreadsAtOnceBesideAnAppend) {
  constexpr int kWidth = 320, kHeight = 240, kThreads = 6, kRounds = 20;
  TempDir dir;
  CDravik writer;
  ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), kWidth, kHeight, 1, 0u, 0), 1);
  std::vector<std::vector<uint8_t>> pictures, expected;
  for (int i = 0; i < kThreads; ++i) {
    pictures.push_back(Pattern(kWidth, kHeight, static_cast<unsigned>(i)));
    // Expected frames are made before any thread starts; from then on the pictures and frames are
    // only read, so the threads can share them without a lock.
    expected.push_back(ConvertedFrame(pictures.back(), kWidth, kHeight));
  }
  std::atomic<int> wrong{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value, as the loop changes its own i while earlier threads are
    // running.
    threads.emplace_back([&, i] {
      std::vector<uint8_t> frame(FrameBytes(kWidth, kHeight));
      for (int round = 0; round < kRounds; ++round) {
        // Mismatches are counted and checked after the join, so a refused conversion and a wrong
        // frame are reported apart.
        if (writer.ConvertToYUV(pictures[i].data(), frame.data()) != 1) ++refused;
        if (frame != expected[i]) ++wrong;
      }
    });
  }
  int appended = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Successful calls return 1, so the sum must reach 20. The index wraps at 6, which sends three
    // full cycles and then pictures 0 and 1.
    appended += writer.AppendYUVFrame(expected[round % kThreads].data(), 1, nullptr);
  }
  // The join has to come before CloseFile, because the threads are still using the writer.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(appended, kRounds);
  writer.CloseFile();
  const ParsedStream stream =
      ParseStream(ReadFileBytes(dir.File("o")), FrameBytes(kWidth, kHeight), true, true);
  EXPECT_TRUE(stream.complete);
  ASSERT_EQ(stream.frames.size(), static_cast<size_t>(kRounds));
  for (int round = 0; round < kRounds; ++round) EXPECT_EQ(stream.frames[round], expected[round % kThreads]);
}

// A thread's first conversion allocates its working memory, later ones of
// no larger frames nothing; without that memory nothing is written.
TEST(ConvertToYUV, WorkingMemoryIsTheThreadsAndItsLackIsResult0) {
  TempDir dir;
  CDravik writer;
  ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), 720, 576, 1, 0u, 0), 1);
  const auto picture = Pattern(720, 576, 5);
  const auto expected = ConvertedFrame(picture, 720, 576);
  std::vector<uint8_t> failed(expected.size(), kPoison);
  std::vector<uint8_t> later(expected.size());
  // Starting values that the checks below reject, so a step that did not run cannot pass for one
  // that gave the expected result.
  int first = -1, second = -1, third = -1;
  bool fired = false;
  unsigned callsOnceHeld = 1;
  // A new thread has converted nothing yet, whereas the test's own thread may already hold working
  // memory from ConvertedFrame above. Both destinations are allocated beforehand, which keeps
  // their allocations out of the failure and the count.
  std::thread([&] {
    {
      AllocFailure noMemory(1);
      first = writer.ConvertToYUV(picture.data(), failed.data());
      // Shows that an allocation really was refused, so the result 0 can be put down to the lack
      // of memory.
      fired = noMemory.Fired();
    }
    second = writer.ConvertToYUV(picture.data(), later.data());
    // Started after the second conversion, which has to allocate what the first could not get. The
    // third conversion is of the same size and must therefore count no allocation.
    AllocFailure noMemory;
    third = writer.ConvertToYUV(picture.data(), later.data());
    callsOnceHeld = noMemory.Calls();
  }).join();
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(fired);
  EXPECT_EQ(failed, std::vector<uint8_t>(expected.size(), kPoison));
  EXPECT_EQ(second, 1);
  EXPECT_EQ(third, 1);
  EXPECT_EQ(callsOnceHeld, 0u);
  EXPECT_EQ(later, expected);
  writer.CloseFile();
}

// AppendYUVFrame of the converted picture gives the stream and the
// diagnostic copy that AppendFrame gives, framed or raw, for every count.
TEST(AppendYUVFrame, WritesWhatAppendFrameWrites) {
  const auto picture = Pattern(64, 32, 9);
  const auto converted = ConvertedFrame(picture, 64, 32);
  for (int framed : {1, 0}) {
    for (int count : {3, 1, 0, -1}) {
      SCOPED_TRACE(testing::Message() << (framed ? "framed" : "raw") << ", count " << count);
      TempDir dir;
      DriveMap drives;
      const auto copies = drives.Folder('P') / "1";
      std::filesystem::create_directory(copies);
      // Both writers make a copy in the same folder. byPicture is opened first and gets
      // out_01.yuv, which leaves out_02.yuv to byFrame.
      CDravik byPicture(framed), byFrame(framed);
      byPicture.m_bDebugCopy = byFrame.m_bDebugCopy = 1;
      ASSERT_EQ(byPicture.InitYUV(CreateOutputFile(dir.File("a")), 64, 32, 0, 0u, 0), 1);
      ASSERT_EQ(byFrame.InitYUV(CreateOutputFile(dir.File("b")), 64, 32, 0, 0u, 0), 1);
      // The writer's own frame is left alone.
      std::fill(byFrame.m_pFrame, byFrame.m_pFrame + converted.size(), kPoison);
      EXPECT_EQ(byPicture.AppendFrame(picture.data(), 64, 32, count, nullptr), 1);
      EXPECT_EQ(byFrame.AppendYUVFrame(converted.data(), count, nullptr), 1);
      EXPECT_EQ(byFrame.m_pFrame[0], kPoison);
      EXPECT_EQ(byFrame.m_pFrame[converted.size() - 1], kPoison);
      byPicture.CloseFile();
      byFrame.CloseFile();
      const auto stream = ReadFileBytes(dir.File("b"));
      EXPECT_EQ(stream, ReadFileBytes(dir.File("a")));
      const ParsedStream parsed = ParseStream(stream, converted.size(), framed != 0, framed != 0);
      EXPECT_TRUE(parsed.complete);
      // A count of 0 or -1 adds no frame, yet both calls above return 1 for it.
      EXPECT_EQ(parsed.frames.size(), static_cast<size_t>(count > 0 ? count : 0));
      EXPECT_EQ(ReadFileBytes(copies / "out_02.yuv"), ReadFileBytes(copies / "out_01.yuv"));
    }
  }
}

TEST(AppendYUVFrame, CancelBeforeACopyStopsThere) {
  const auto frame = ConvertedFrame(Pattern(720, 480, 2), 720, 480);
  // A record is the 6 bytes of the FRAME line and the frame itself: 6 + 518400 = 518406 bytes at
  // 720 x 480.
  const size_t record = 6 + frame.size();
  const size_t header = std::string("YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0\n").size();
  // Signalled before the call, and half-way through the second copy (the
  // pipe holds less than half a copy).
  struct Case {
    const char* name;
    BOOL signalled;
    size_t copies;
  };
  for (const Case c : {Case{"already signalled", TRUE, 0}, Case{"signalled mid-stream", FALSE, 2}}) {
    SCOPED_TRACE(c.name);
    // Manual reset: once signalled, the event stays so, and a check that has seen it does not
    // clear it.
    HANDLE event = CreateEventA(nullptr, TRUE, c.signalled, nullptr);
    ASSERT_NE(event, nullptr);
    // The signal is due after 40 + 518406 + 259203 = 777649 bytes, inside copy 2. That copy is
    // still finished and the check before copy 3 ends the call, hence 2 copies. With SIZE_MAX the
    // pipe does not reach its mark and the event's initial state decides.
    SignallingPipe pipe(event, c.signalled ? SIZE_MAX : header + record + record / 2);
    CDravik writer;
    ASSERT_EQ(writer.InitYUV(pipe.WriteHandle(), 720, 480, 0, 0u, 0), 1);
    {
      DebugCapture debug;
      // Cancelling counts as success, so the result is 1 although far fewer than 50 copies went
      // out; the debug message is what tells the two apart.
      EXPECT_EQ(writer.AppendYUVFrame(frame.data(), 50, event), 1);
      EXPECT_EQ(debug.Messages(), std::vector<std::string>{kYuvCancelMessage});
    }
    writer.CloseFile();
    CloseHandle(event);
    const ParsedStream stream = ParseStream(pipe.Finish(), frame.size(), true, true);
    EXPECT_TRUE(stream.complete);
    EXPECT_EQ(stream.frames.size(), c.copies);
  }
}

TEST(AppendYUVFrame, AFailedWriteEndsTheCall) {
  const auto frame = ConvertedFrame(Pattern(720, 480, 4), 720, 480);
  const size_t header = std::string("YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0\n").size();
  const size_t record = 6 + frame.size();
  {
    // The reader leaves half-way through the second copy.
    TestPipe pipe(header + record + record / 2);
    CDravik writer;
    ASSERT_EQ(writer.InitYUV(pipe.WriteHandle(), 720, 480, 0, 0u, 0), 1);
    EXPECT_EQ(writer.AppendYUVFrame(frame.data(), 5, nullptr), 0);
    // The output stays broken after the failed call, so even a single further copy must be
    // refused.
    EXPECT_EQ(writer.AppendYUVFrame(frame.data(), 1, nullptr), 0);
    writer.CloseFile();
    EXPECT_EQ(pipe.Finish().size(), header + record + record / 2);
  }
  // No output at all: a CreateYUVFile that could not create its file.
  TempDir dir;
  CDravik writer;
  // The folder "missing" does not exist, so the file cannot be created and the writer is left
  // without an output.
  EXPECT_EQ(writer.CreateYUVFile(dir.File("missing/o").c_str(), 720, 480), 0);
  EXPECT_EQ(writer.AppendYUVFrame(frame.data(), 1, nullptr), 0);
}

TEST(AppendYUVFrame, NoFrameBufferOrNoFrameWritesNothing) {
  const auto frame = ConvertedFrame(Pattern(64, 32, 6), 64, 32);
  TempDir dir;
  {
    CDravik writer;
    ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("null")), 64, 32, 0, 0u, 0), 1);
    EXPECT_EQ(writer.AppendYUVFrame(nullptr, 3, nullptr), 0);
    writer.CloseFile();
    // The header went out at the opening, so a file of just that length shows that the null frame
    // added not even a FRAME line.
    EXPECT_EQ(ReadFileBytes(dir.File("null")).size(),
              std::string("YUV4MPEG2 W64 H32 F30000:1001 Ip A0:0\n").size());
    // Closed: no frame buffer.
    EXPECT_EQ(writer.AppendYUVFrame(frame.data(), 3, nullptr), 0);
  }
  // An opening at a new size whose frame buffer cannot be had.
  CDravik writer;
  HANDLE output = CreateOutputFile(dir.File("failed"));
  {
    // The output file is created before the failure is armed, so the refused allocation falls
    // inside InitYUV. The opening then fails before writing its header, which is why the file is
    // empty at the end.
    AllocFailure noMemory(1);
    ASSERT_EQ(writer.InitYUV(output, 64, 32, 0, 0u, 0), 0);
  }
  ASSERT_EQ(writer.m_pFrame, nullptr);
  EXPECT_EQ(writer.AppendYUVFrame(frame.data(), 3, nullptr), 0);
  writer.CloseFile();
  EXPECT_TRUE(ReadFileBytes(dir.File("failed")).empty());
}

// A header owed from a failed rate-based opening goes out first, as with
// AppendFrame.
TEST(AppendYUVFrame, RepeatsAnOwedHeader) {
  TempDir dir;
  TestPipe pipe;
  // With no reader the header write fails, so InitYUV returns 0 while the writer keeps its size
  // and its output handle.
  pipe.CloseReadEnd();
  CDravik writer;
  ASSERT_EQ(writer.InitYUV(pipe.WriteHandle(), 64, 32, 25.0, 0u, 0, 1), 0);
  const auto frame = ConvertedFrame(Pattern(64, 32, 8), 64, 32);
  // The pipe is still broken, so the header fails again and has to remain owed after this call
  // too.
  EXPECT_EQ(writer.AppendYUVFrame(frame.data(), 1, nullptr), 0);
  // The test swaps the output under the writer, so it must close the old handle itself before
  // overwriting it.
  CloseHandle(writer.m_hOutput);
  writer.m_hOutput = CreateOutputFile(dir.File("o"));
  EXPECT_EQ(writer.AppendYUVFrame(frame.data(), 2, nullptr), 1);
  writer.CloseFile();
  const ParsedStream stream = ParseStream(ReadFileBytes(dir.File("o")), frame.size(), true, true);
  EXPECT_TRUE(stream.complete);
  // The rate 25.0 appears as 25000:1000. The header comes once, before two frames, although the
  // earlier attempts failed.
  EXPECT_EQ(stream.header, "YUV4MPEG2 W64 H32 F25000:1000 Ip A0:0\n");
  ASSERT_EQ(stream.frames.size(), 2u);
  EXPECT_EQ(stream.frames[0], frame);
}

}  // namespace
}  // namespace dravik::test
