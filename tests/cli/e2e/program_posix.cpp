/*
 * Starts the program with fork and execv, its three standard streams redirected, and collects its
 * exit status with waitpid. A Running owns the child and the read end of its output pipe; the pid
 * field tells whether the child still has to be reaped, and the wait methods and the destructor
 * rely on it. With a pipe, the caller reads or closes the stream before waiting, since a program
 * blocked on a full pipe does not end. Collected standard error goes through a numbered file,
 * which is read back once the child has ended.
 */
#include "program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "support/test_pictures.h"

namespace e2e {

struct Running::Impl {
  pid_t pid = -1;
  int stdoutRead = -1;
  std::string errorsPath;
  bool errorsCollected = true;
};

Running::Running(const std::vector<std::string>& args, const StdoutTo& out, const std::string& errorsTo)
    : impl_(new Impl) {
  static int runs = 0;
  impl_->errorsPath = errorsTo.empty() ? TempPath("stderr-" + std::to_string(++runs) + ".txt") : errorsTo;
  impl_->errorsCollected = errorsTo.empty();
  int pipeFds[2] = {-1, -1};
  if (out.kind == StdoutTo::kPipe && pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argvText = {DRAVIK_PROGRAM};
  argvText.insert(argvText.end(), args.begin(), args.end());
  // These pointers lead into argvText's strings, so argvText must stay unchanged until execv. Both
  // are built before the fork, which leaves the child little but system calls to make.
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  impl_->pid = fork();
  if (impl_->pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    int stdoutFd = -1;
    if (out.kind == StdoutTo::kPipe) {
      stdoutFd = pipeFds[1];
      // If the child kept this read end, its writes would still have a reader after CloseStdout
      // and would not fail.
      close(pipeFds[0]);
    } else {
      const char* path = out.kind == StdoutTo::kFile ? out.path.c_str() : "/dev/null";
      stdoutFd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // A given errorsTo is opened without O_TRUNC, so what it already holds is not cut away.
    const int err =
        open(impl_->errorsPath.c_str(), O_WRONLY | O_CREAT | (impl_->errorsCollected ? O_TRUNC : 0), 0644);
    dup2(in, 0);
    dup2(stdoutFd, 1);
    dup2(err, 2);
    signal(SIGPIPE, SIG_DFL);  // as in a shell pipeline
    execv(argv[0], argv.data());
    // Reached only when execv fails; 127 is what a shell reports for a command it cannot find.
    // _exit skips the exit handlers copied from the test process.
    _exit(127);
  }
  if (out.kind == StdoutTo::kPipe) {
    // With this copy of the write end left open, ReadStdout would never see the end of the stream.
    close(pipeFds[1]);
    impl_->stdoutRead = pipeFds[0];
  }
}

Running::~Running() {
  if (impl_->pid > 0) {
    // Killing comes before waiting, so a program still running cannot hold up the test.
    kill(impl_->pid, SIGKILL);
    waitpid(impl_->pid, nullptr, 0);
  }
  CloseStdout();
  delete impl_;
}

std::string Running::ReadStdout(size_t count) {
  std::string bytes;
  char block[1 << 16];
  while (bytes.size() < count) {
    // A read may return less than asked, hence the loop. For a count of 100000, the first read
    // asks for 65536 bytes and, if it gets them all, the next for 34464.
    const size_t want = std::min(sizeof block, count - bytes.size());
    const ssize_t got = read(impl_->stdoutRead, block, want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(block, static_cast<size_t>(got));
  }
  return bytes;
}

void Running::CloseStdout() {
  if (impl_->stdoutRead >= 0) close(impl_->stdoutRead);
  impl_->stdoutRead = -1;
}

void Running::Interrupt() {
  // Call this before Wait: afterwards pid is -1, which kill takes as every process it may signal.
  kill(impl_->pid, SIGINT);
}

Finished Running::Wait() {
  int status = 0;
  while (waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The system may reuse a reaped pid, so the destructor must not signal it.
  impl_->pid = -1;
  Finished finished;
  finished.exited = WIFEXITED(status);
  finished.status = finished.exited ? WEXITSTATUS(status) : -1;
  if (impl_->errorsCollected) finished.errors = ReadText(impl_->errorsPath);
  return finished;
}

// Polls about once a millisecond and counts sleeps, not clock time, so the real wait can run
// somewhat longer. With 0 it checks once. After an empty result pid is kept, so the call can be
// repeated.
std::optional<Finished> Running::WaitAtMost(int milliseconds) {
  for (int waited = 0;; ++waited) {
    int status = 0;
    const pid_t done = waitpid(impl_->pid, &status, WNOHANG);
    if (done == impl_->pid) {
      impl_->pid = -1;
      Finished finished;
      finished.exited = WIFEXITED(status);
      finished.status = finished.exited ? WEXITSTATUS(status) : -1;
      if (impl_->errorsCollected) finished.errors = ReadText(impl_->errorsPath);
      return finished;
    }
    if (waited >= milliseconds) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

size_t Running::StdoutPipeBuffer() const {
  const int bytes = fcntl(impl_->stdoutRead, F_GETPIPE_SZ);
  return bytes > 0 ? static_cast<size_t>(bytes) : 0;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

size_t FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

Finished RunProgramInAddressSpace(const std::vector<std::string>& args, uint64_t bytes) {
  static int runs = 0;
  const std::string errorsPath = TempPath("limited-stderr-" + std::to_string(++runs) + ".txt");
  std::vector<std::string> argvText = {DRAVIK_PROGRAM};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Sets both the soft and the hard limit, in the child only. The limit survives execv, while
    // the test process keeps its own.
    const struct rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    setrlimit(RLIMIT_AS, &limit);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Finished finished;
  finished.exited = WIFEXITED(status);
  finished.status = finished.exited ? WEXITSTATUS(status) : -1;
  finished.errors = ReadText(errorsPath);
  return finished;
}

Finished InterruptOnceWritten(Running& running, const std::string& path, size_t bytes) {
  // The bytes may be in the staged file or already under the final name, so the largest size found
  // counts.
  const auto written = [&path] {
    size_t most = FileSize(path);
    for (const std::string& staged : StagedBeside(path)) most = std::max(most, FileSize(staged));
    return most;
  };
  for (int i = 0; i < 5000 && written() < bytes; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Sent even when the size was never reached. A program that has already ended keeps its pid
  // until Wait reaps it, so the signal cannot hit another process.
  running.Interrupt();
  return running.Wait();
}

}  // namespace e2e
