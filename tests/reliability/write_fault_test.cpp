// Writes that fail part way: a reader that stops after N bytes, a file size
// limit that cuts a write short, signals that interrupt a blocked write, a
// full device. What reaches the output is always a prefix of the stream,
// and a failed write is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#  include <fcntl.h>
#  include <pthread.h>
#  include <signal.h>
#  include <sys/ioctl.h>
#  include <sys/resource.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include "Dravik.h"
#include "support/pipe.h"
#include "support/temp_dir.h"
#include "writer/writer_test_util.h"

namespace dravik::test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kCopies = 4;
const std::string kHeader = "YUV4MPEG2 W320 H240 F25000:1000 Ip A0:0\n";
const size_t kRecord = 6 + FrameBytes(kWidth, kHeight);

std::vector<uint8_t> Picture() {
  return SolidPicture(100, 80, 40, 90, 200);
}

// The stream every case writes: a header and kCopies records of one picture.
void WriteStream(CDravik& writer, HANDLE output, int* opened, int* appended) {
  const std::vector<uint8_t> picture = Picture();
  *opened = writer.InitYUV(output, kWidth, kHeight, 1, 0x00101010u, 0);
  *appended = writer.AppendFrame(picture.data(), 100, 80, kCopies, nullptr);
}

std::vector<uint8_t> ReferenceStream() {
  TempDir dir;
  const std::string path = dir.File("reference");
  CDravik writer;
  int opened = 0, appended = 0;
  WriteStream(writer, CreateOutputFile(path), &opened, &appended);
  writer.CloseFile();
  return ReadFileBytes(path);
}

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t count) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(count, bytes.size()));
}

// The reader stops after N bytes, with more than a pipe's buffer still to
// come: the writer sees its writes fail and stops at once.
TEST(WriteFault, AReaderThatStopsAfterNBytesGetsAPrefixAndTheCallFails) {
  const std::vector<uint8_t> reference = ReferenceStream();
  const size_t header = kHeader.size();
  // The copies the writer counts: those before the record the reader
  // stopped in, unless the pipe's buffer (64 KiB at most) may have taken
  // the rest of that record (-1).
  const struct {
    const char* where;
    size_t bytes;
    int copies;
  } stops[] = {
      {"before_the_header", 0, 0},
      {"inside_the_header", 17, 0},
      {"after_the_header", header, 0},
      {"inside_a_marker", header + 3, 0},
      {"inside_a_frame", header + 6 + 1001, 0},
      {"after_a_record", header + kRecord, 1},
      {"inside_the_second_frame", header + kRecord + 6 + 70000, -1},
  };
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.where);
    TestPipe pipe(stop.bytes);
    CDravik writer;
    int opened = 0, appended = 0;
    WriteStream(writer, pipe.WriteHandle(), &opened, &appended);
    if (stop.bytes >= header) {
      EXPECT_EQ(opened, 1);
    }
    EXPECT_EQ(appended, 0);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    const DravikResult result = LastResult(writer);
    EXPECT_EQ(result.cause, kDravikCauseClosedPipe);
    if (stop.copies >= 0) {
      EXPECT_EQ(result.copies, stop.copies);
    }
    writer.CloseFile();
    EXPECT_EQ(pipe.Finish(), Prefix(reference, stop.bytes));
  }
#ifndef _WIN32
  // The broken pipe never reached the process as a signal.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
  struct sigaction action;
  sigaction(SIGPIPE, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
#endif
}

#ifndef _WIN32

// A host that blocks SIGPIPE keeps its own pending one, and its mask, when a
// record's write into a closed pipe fails; unblocked, the mask stays as it was.
TEST(WriteFault, AHostsOwnPendingSigpipeAndMaskAreKept) {
  sigset_t sigpipe, before, after, pending;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &sigpipe, &before), 0);
  ASSERT_EQ(pthread_kill(pthread_self(), SIGPIPE), 0);
  for (int blocked : {1, 0}) {
    SCOPED_TRACE(blocked ? "blocked, one pending" : "unblocked");
    if (!blocked) {
      const timespec zero{0, 0};
      ASSERT_EQ(sigtimedwait(&sigpipe, nullptr, &zero), SIGPIPE);
      ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr), 0);
    }
    TestPipe pipe(0);
    CDravik writer;
    int opened = 0, appended = 0;
    WriteStream(writer, pipe.WriteHandle(), &opened, &appended);
    EXPECT_EQ(appended, 0);
    writer.CloseFile();
    pipe.Finish();
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), blocked);
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    EXPECT_EQ(sigismember(&after, SIGPIPE), blocked);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// In a child process with a file size limit (and SIGXFSZ ignored) a write
// that crosses the limit comes back short, and the next one fails.
TEST(WriteFault, AShortWriteAtAFileSizeLimitFailsTheCall) {
  const std::vector<uint8_t> reference = ReferenceStream();
  const size_t header = kHeader.size();
  const size_t limits[] = {10, header + 6 + 777, header + 2 * kRecord, header + 3 * kRecord - 1};
  for (size_t limit : limits) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    TempDir dir;
    const std::string path = dir.File("limited");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_FSIZE, &size);
      CDravik writer;
      int opened = 0, appended = 0;
      WriteStream(writer, CreateOutputFile(path), &opened, &appended);
      const bool diskFull = GetLastError() == ERROR_DISK_FULL;
      const DravikResult result = LastResult(writer);
      const bool toldFull = result.cause == kDravikCauseDiskFull;
      writer.CloseFile();
      _exit(opened | appended << 1 | diskFull << 2 | toldFull << 3 | result.copies << 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int results = WEXITSTATUS(status);
    EXPECT_EQ(results & 1, limit >= header ? 1 : 0) << "opening";
    EXPECT_EQ(results & 2, 0) << "AppendFrame";
    EXPECT_EQ(results & 4, 4) << "ERROR_DISK_FULL";
    EXPECT_EQ(results & 8, 8) << "kDravikCauseDiskFull";
    // Every record below the limit, exactly.
    EXPECT_EQ(results >> 4, limit < header ? 0 : static_cast<int>((limit - header) / kRecord));
    EXPECT_EQ(ReadFileBytes(path), Prefix(reference, limit));
  }
}

volatile sig_atomic_t interruptions = 0;
void CountInterruption(int) {
  interruptions = interruptions + 1;
}

// Signals without SA_RESTART, delivered while the writer's thread is blocked
// on a full pipe, interrupt its write; the stream still arrives whole.
TEST(WriteFault, SignalsThatInterruptABlockedWriteLoseNothing) {
  const std::vector<uint8_t> reference = ReferenceStream();
  struct sigaction action {
  }, previous{};
  action.sa_handler = CountInterruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  interruptions = 0;

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  HANDLE output = DravikHandleFromFd(ends[1]);
  int opened = 0, appended = 0;
  std::thread writing([&] {
    CDravik writer;
    WriteStream(writer, output, &opened, &appended);
    writer.CloseFile();
  });
  std::vector<uint8_t> received;
  for (int signal = 0; signal < 5; ++signal) {
    // Wait until the pipe stops filling: the writer is blocked in write().
    int queued = 0, before = -1;
    while (queued != before || queued < 32768) {
      before = queued;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_EQ(ioctl(ends[0], FIONREAD, &queued), 0);
    }
    pthread_kill(writing.native_handle(), SIGUSR1);
    std::vector<uint8_t> chunk(20000);
    ssize_t got = read(ends[0], chunk.data(), chunk.size());
    ASSERT_GT(got, 0);
    received.insert(received.end(), chunk.begin(), chunk.begin() + got);
  }
  std::vector<uint8_t> chunk(1 << 16);
  for (ssize_t got; (got = read(ends[0], chunk.data(), chunk.size())) > 0;) {
    received.insert(received.end(), chunk.begin(), chunk.begin() + got);
  }
  writing.join();
  close(ends[0]);
  sigaction(SIGUSR1, &previous, nullptr);

  // Signals sent while one is still pending arrive as one.
  EXPECT_GE(interruptions, 1);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(appended, 1);
  EXPECT_EQ(received, reference);
}

// The pipe is full before the header is written: the write blocks with no
// byte moved, so a signal makes it fail with EINTR, and it is tried again.
TEST(WriteFault, ASignalBeforeAnyByteMovedRetriesTheWrite) {
  const std::vector<uint8_t> reference = ReferenceStream();
  struct sigaction action {
  }, previous{};
  action.sa_handler = CountInterruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  interruptions = 0;

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int flags = fcntl(ends[1], F_GETFL);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, flags | O_NONBLOCK), 0);
  std::vector<uint8_t> filler;
  for (size_t block : {size_t{4096}, size_t{1}}) {
    const std::vector<uint8_t> bytes(block, 0xAB);
    while (write(ends[1], bytes.data(), block) == static_cast<ssize_t>(block)) {
      filler.insert(filler.end(), bytes.begin(), bytes.end());
    }
  }
  ASSERT_EQ(fcntl(ends[1], F_SETFL, flags), 0);

  HANDLE output = DravikHandleFromFd(ends[1]);
  int opened = 0, appended = 0;
  std::thread writing([&] {
    CDravik writer;
    WriteStream(writer, output, &opened, &appended);
    writer.CloseFile();
  });
  for (int signal = 0; signal < 3; ++signal) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int queued = 0;
    ASSERT_EQ(ioctl(ends[0], FIONREAD, &queued), 0);
    ASSERT_EQ(static_cast<size_t>(queued), filler.size());  // nothing of the header yet
    pthread_kill(writing.native_handle(), SIGUSR1);
  }
  std::vector<uint8_t> received;
  std::vector<uint8_t> chunk(1 << 16);
  for (ssize_t got; (got = read(ends[0], chunk.data(), chunk.size())) > 0;) {
    received.insert(received.end(), chunk.begin(), chunk.begin() + got);
  }
  writing.join();
  close(ends[0]);
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_GE(interruptions, 1);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(appended, 1);
  std::vector<uint8_t> expected = filler;
  expected.insert(expected.end(), reference.begin(), reference.end());
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

// Every opening on a full device reports the failed header; AppendFrame
// reports its failed write, also after a header retry that failed again.
TEST(WriteFault, AFullDeviceFailsEveryOpeningAndEveryAppend) {
  const std::vector<uint8_t> picture = Picture();
  auto full = [] {
    return CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  CDravik byPath;
  EXPECT_EQ(byPath.CreateYUVFile("/dev/full", kWidth, kHeight), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(LastResult(byPath).cause, kDravikCauseDiskFull);
  EXPECT_EQ(byPath.AppendFrame(picture.data(), 100, 80, 1, nullptr), 0);
  byPath.CloseFile();

  CDravik standard, interlaced, rate;
  EXPECT_EQ(standard.InitYUV(full(), kWidth, kHeight, 1, 0u, 0), 0);
  EXPECT_EQ(interlaced.InitYUV(full(), kWidth, kHeight, 1, 0u, 1, 0), 0);
  EXPECT_EQ(rate.InitYUV(full(), kWidth, kHeight, 25.0, 0u, 0, 1), 0);
  EXPECT_EQ(rate.m_bHeaderWritten, 0);
  for (CDravik* writer : {&standard, &interlaced, &rate}) {
    EXPECT_EQ(writer->AppendFrame(picture.data(), 100, 80, 2, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(LastResult(*writer).cause, kDravikCauseDiskFull);
    EXPECT_EQ(LastResult(*writer).copies, 0);
    writer->CloseFile();
  }
}

#endif  // !_WIN32

}  // namespace
}  // namespace dravik::test
