// DravikLastResult: the cause and the copies of a thread's last call on a
// writer; DravikFrameBytes: the bytes of a frame and of its record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>

#include "Dravik.h"
#include "support/alloc_fail.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

// Checks what a caller can learn after a call: DravikLastResult gives the outcome of the calling
// thread's latest call, provided it was made on the writer asked about, and DravikFrameBytes gives
// sizes without a writer. There is one remembered result per thread, so it has to be read before
// the next call on any writer replaces it.
TEST(LastResult, BelongsToTheWriterAndTheThreadThatCalled) {
  TempDir dir;
  CDravik first, second;
  ASSERT_EQ(first.InitYUV(CreateOutputFile(dir.File("o")), 64, 32, 0, 0u, 0), 1);
  DravikResult result{};
  EXPECT_EQ(DravikLastResult(&first, &result), 1);
  EXPECT_EQ(result.cause, kDravikCauseDone);
  // Another writer's, another thread's and a null writer's are not known.
  result.copies = 7;
  // The 7 set above must be overwritten: an unknown result still fills in the structure.
  EXPECT_EQ(DravikLastResult(&second, &result), 0);
  EXPECT_EQ(result.cause, kDravikCauseUnknown);
  EXPECT_EQ(result.copies, 0);
  int elsewhere = -1;
  // Joined at once, so the thread's writes to elsewhere and result are finished before they are
  // read.
  std::thread([&] { elsewhere = DravikLastResult(&first, &result); }).join();
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(DravikLastResult(nullptr, &result), 0);
  EXPECT_EQ(DravikLastResult(&first, nullptr), 0);
  // A call on the other writer takes the thread's one place.
  second.CloseFile();
  EXPECT_EQ(DravikLastResult(&first, &result), 0);
  EXPECT_EQ(DravikLastResult(&second, &result), 1);
  first.CloseFile();
}

TEST(LastResult, OpeningsTellWhyTheyFailed) {
  TempDir dir;
  const std::string missing = dir.File("no such folder") + "/o.y4m";
  DravikStreamFormat noRate{64, 32, 0, 1, kDravikProgressive, 0, 0, kDravikChromaUnstated};
  const struct {
    const char* what;
    int (*open)(CDravik&, HANDLE, const std::string&, const DravikStreamFormat&);
    DravikCause cause;
  } cases[] = {
      {"no handle",
       [](CDravik& w, HANDLE, const std::string&, const DravikStreamFormat&) {
         return w.InitYUV(nullptr, 64, 32, 0, 0u, 0);
       },
       kDravikCauseArgument},
      {"odd height",
       [](CDravik& w, HANDLE h, const std::string&, const DravikStreamFormat&) {
         return w.InitYUV(h, 64, 31, 1, 0u, 1, 0);
       },
       kDravikCauseArgument},
      {"no rate",
       [](CDravik& w, HANDLE h, const std::string&, const DravikStreamFormat&) {
         return w.InitYUV(h, 64, 32, std::nan(""), 0u, 0, 1);
       },
       kDravikCauseArgument},
      {"rate term 0",
       [](CDravik& w, HANDLE h, const std::string&, const DravikStreamFormat& f) {
         return w.InitYUVStream(h, &f, 0u);
       },
       kDravikCauseArgument},
      {"no folder",
       [](CDravik& w, HANDLE, const std::string& path, const DravikStreamFormat&) {
         return w.CreateYUVFile(path.c_str(), 64, 32);
       },
       kDravikCauseIo},
      {"opened",
       [](CDravik& w, HANDLE h, const std::string&, const DravikStreamFormat&) {
         return w.InitYUV(h, 64, 32, 25.0, 0u, 0, 0);
       },
       kDravikCauseDone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDravik writer;
    HANDLE output = CreateOutputFile(dir.File("o"));
    // The table's cause also decides the expected return value: 1 for kDravikCauseDone and 0 for
    // the others.
    EXPECT_EQ(c.open(writer, output, missing, noRate), c.cause == kDravikCauseDone ? 1 : 0);
    // Read before CloseFile, which is itself a call on the writer and would take the place of the
    // opening's result.
    const DravikResult result = LastResult(writer);
    EXPECT_EQ(result.cause, c.cause);
    EXPECT_EQ(result.copies, 0);
    // A system error comes only with an I/O failure; refused arguments leave it at 0.
    EXPECT_EQ(result.systemError != 0, c.cause == kDravikCauseIo);
    // An opening that did not adopt the handle leaves it to the test. Otherwise CloseFile closes
    // it, and closing it here too would do so twice.
    if (writer.m_hOutput != output) CloseHandle(output);
    writer.CloseFile();
  }

  CDravik writer;
  HANDLE output = CreateOutputFile(dir.File("o"));
  {
    // The writer and the file are created before this scope, so the first allocation counted is
    // one made by InitYUV.
    AllocFailure fail(1);  // the frame buffer of the new size
    EXPECT_EQ(writer.InitYUV(output, 640, 480, 0, 0u, 0), 0);
  }
  EXPECT_EQ(LastResult(writer).cause, kDravikCauseNoMemory);
  writer.CloseFile();
}

TEST(FrameBytes, IsTheFrameAndItsMarker) {
  // 720 * 576 = 414720 luma bytes, plus half as much chroma, is 622080; the marker adds 6.
  EXPECT_EQ(DravikFrameBytes(720, 576, 0), 622080u);
  EXPECT_EQ(DravikFrameBytes(720, 576, 1), 622086u);
  EXPECT_EQ(DravikFrameBytes(3, 3, 0), 9u + 2 * 2);  // chroma planes of L / 4, rounded down
  // The luma size alone is 2 to the power 32, so this fails if the product is computed in 32 bits.
  EXPECT_EQ(DravikFrameBytes(65536, 65536, 1), (uint64_t{1} << 32) * 3 / 2 + 6);
  EXPECT_EQ(DravikFrameBytes(0, 576, 1), 0u);
  EXPECT_EQ(DravikFrameBytes(720, -2, 0), 0u);
}

}  // namespace
}  // namespace dravik::test
