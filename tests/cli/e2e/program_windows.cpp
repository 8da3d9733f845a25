#include "program.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "support/test_pictures.h"

namespace e2e {
namespace {

// dravik.exe sits beside the test program.
std::string program_path() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text(path, length);
  return text.substr(0, text.find_last_of("\\/") + 1) + "dravik.exe";
}

// One argument quoted the way the C runtime splits a command line.
std::string quoted(const std::string& arg) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

HANDLE inheritable_file(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  const HANDLE file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return file;
}

}  // namespace

struct Running::Impl {
  PROCESS_INFORMATION process{};
  HANDLE stdout_read = nullptr;
  std::string errors_path;
  bool errors_collected = true;
};

Running::Running(const std::vector<std::string>& args, const StdoutTo& out, const std::string& errors_to)
    : impl_(new Impl) {
  static int runs = 0;
  impl_->errors_path = errors_to.empty() ? temp_path("stderr-" + std::to_string(++runs) + ".txt") : errors_to;
  impl_->errors_collected = errors_to.empty();
  std::string command = quoted(program_path());
  for (const std::string& arg : args) command += " " + quoted(arg);

  HANDLE in = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE err = inheritable_file(impl_->errors_path, GENERIC_WRITE,
                                impl_->errors_collected ? CREATE_ALWAYS : OPEN_EXISTING);
  HANDLE stdout_write = nullptr;
  if (out.kind == StdoutTo::Pipe) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    if (!CreatePipe(&impl_->stdout_read, &stdout_write, &security, 0)) throw std::runtime_error("no pipe");
    SetHandleInformation(impl_->stdout_read, HANDLE_FLAG_INHERIT, 0);
  } else {
    stdout_write =
        inheritable_file(out.kind == StdoutTo::File ? out.path : "NUL", GENERIC_WRITE, CREATE_ALWAYS);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = stdout_write;
  startup.hStdError = err;
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &impl_->process);
  CloseHandle(in);
  CloseHandle(err);
  CloseHandle(stdout_write);
  if (!started) throw std::runtime_error("cannot start " + command);
}

Running::~Running() {
  if (impl_->process.hProcess) {
    TerminateProcess(impl_->process.hProcess, 1);
    WaitForSingleObject(impl_->process.hProcess, INFINITE);
    CloseHandle(impl_->process.hProcess);
    CloseHandle(impl_->process.hThread);
  }
  close_stdout();
  delete impl_;
}

std::string Running::read_stdout(size_t count) {
  std::string bytes;
  char block[1 << 16];
  while (bytes.size() < count) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof block, count - bytes.size()));
    if (!ReadFile(impl_->stdout_read, block, want, &got, nullptr) || got == 0) break;
    bytes.append(block, got);
  }
  return bytes;
}

void Running::close_stdout() {
  if (impl_->stdout_read) CloseHandle(impl_->stdout_read);
  impl_->stdout_read = nullptr;
}

Finished Running::wait() {
  WaitForSingleObject(impl_->process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(impl_->process.hProcess, &code);
  CloseHandle(impl_->process.hProcess);
  CloseHandle(impl_->process.hThread);
  impl_->process = {};
  Finished finished;
  finished.exited = true;
  finished.status = static_cast<int>(code);
  if (impl_->errors_collected) finished.errors = read_text(impl_->errors_path);
  return finished;
}

bool file_exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace e2e
