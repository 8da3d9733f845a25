#include "program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "support/test_pictures.h"

namespace e2e {

struct Running::Impl {
  pid_t pid = -1;
  int stdout_read = -1;
  std::string errors_path;
  bool errors_collected = true;
};

Running::Running(const std::vector<std::string>& args, const StdoutTo& out, const std::string& errors_to)
    : impl_(new Impl) {
  static int runs = 0;
  impl_->errors_path = errors_to.empty() ? temp_path("stderr-" + std::to_string(++runs) + ".txt") : errors_to;
  impl_->errors_collected = errors_to.empty();
  int pipe_fds[2] = {-1, -1};
  if (out.kind == StdoutTo::Pipe && pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv_text = {DRAVIK_PROGRAM};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  impl_->pid = fork();
  if (impl_->pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    int stdout_fd = -1;
    if (out.kind == StdoutTo::Pipe) {
      stdout_fd = pipe_fds[1];
      close(pipe_fds[0]);
    } else {
      const char* path = out.kind == StdoutTo::File ? out.path.c_str() : "/dev/null";
      stdout_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const int err =
        open(impl_->errors_path.c_str(), O_WRONLY | O_CREAT | (impl_->errors_collected ? O_TRUNC : 0), 0644);
    dup2(in, 0);
    dup2(stdout_fd, 1);
    dup2(err, 2);
    signal(SIGPIPE, SIG_DFL);  // as in a shell pipeline
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (out.kind == StdoutTo::Pipe) {
    close(pipe_fds[1]);
    impl_->stdout_read = pipe_fds[0];
  }
}

Running::~Running() {
  if (impl_->pid > 0) {
    kill(impl_->pid, SIGKILL);
    waitpid(impl_->pid, nullptr, 0);
  }
  close_stdout();
  delete impl_;
}

std::string Running::read_stdout(size_t count) {
  std::string bytes;
  char block[1 << 16];
  while (bytes.size() < count) {
    const size_t want = std::min(sizeof block, count - bytes.size());
    const ssize_t got = read(impl_->stdout_read, block, want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(block, static_cast<size_t>(got));
  }
  return bytes;
}

void Running::close_stdout() {
  if (impl_->stdout_read >= 0) close(impl_->stdout_read);
  impl_->stdout_read = -1;
}

void Running::interrupt() {
  kill(impl_->pid, SIGINT);
}

Finished Running::wait() {
  int status = 0;
  while (waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
  }
  impl_->pid = -1;
  Finished finished;
  finished.exited = WIFEXITED(status);
  finished.status = finished.exited ? WEXITSTATUS(status) : -1;
  if (impl_->errors_collected) finished.errors = read_text(impl_->errors_path);
  return finished;
}

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

size_t file_size(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

}  // namespace e2e
