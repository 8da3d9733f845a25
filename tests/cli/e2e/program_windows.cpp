/*
 * Starts the program with CreateProcessW, building one quoted command line from the arguments and
 * passing it inheritable handles for its standard streams. A Running owns the process handles and
 * the read end of the output pipe; Wait closes the process handles and zeroes them, which tells
 * the destructor that nothing is left to terminate. UTF-8 text becomes UTF-16 on its way to the
 * wide Windows calls. With a pipe, the stream is read or closed before Wait, as a program blocked
 * on a full pipe does not end.
 */
#include "program.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "support/test_pictures.h"

namespace e2e {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  // The first call only measures. As the size is passed explicitly, no terminating null is
  // counted: the two bytes CE BB give a length of 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// dravik.exe sits beside the test program.
std::string ProgramPath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text(path, length);
  // Keeps the folder with its last separator; with no separator, npos + 1 wraps to 0 and the bare
  // file name remains.
  return text.substr(0, text.find_last_of("\\/") + 1) + "dravik.exe";
}

// One argument quoted the way the C runtime splits a command line.
std::string Quoted(const std::string& arg) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote, so they are held back until the next character
    // is known. One backslash before a quote becomes three, two for itself and one for the quote;
    // before a letter it stays one.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote follows these, so they are doubled to keep it from being read as part of the
  // argument.
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  // TRUE makes the handle inheritable, without which the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  const HANDLE file = CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return file;
}

}  // namespace

struct Running::Impl {
  PROCESS_INFORMATION process{};
  HANDLE stdoutRead = nullptr;
  std::string errorsPath;
  bool errorsCollected = true;
};

Running::Running(const std::vector<std::string>& args, const StdoutTo& out, const std::string& errorsTo)
    : impl_(new Impl) {
  static int runs = 0;
  impl_->errorsPath = errorsTo.empty() ? TempPath("stderr-" + std::to_string(++runs) + ".txt") : errorsTo;
  impl_->errorsCollected = errorsTo.empty();
  std::string command = Quoted(ProgramPath());
  for (const std::string& arg : args) command += " " + Quoted(arg);

  HANDLE in = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  // Collected errors start from an empty file, while a given errorsTo must already exist and is
  // not emptied.
  HANDLE err = InheritableFile(impl_->errorsPath, GENERIC_WRITE,
                               impl_->errorsCollected ? CREATE_ALWAYS : OPEN_EXISTING);
  HANDLE stdoutWrite = nullptr;
  if (out.kind == StdoutTo::kPipe) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    if (!CreatePipe(&impl_->stdoutRead, &stdoutWrite, &security, 0)) throw std::runtime_error("no pipe");
    // The child must not inherit the read end, or its writes would still have a reader after
    // CloseStdout.
    SetHandleInformation(impl_->stdoutRead, HANDLE_FLAG_INHERIT, 0);
  } else {
    stdoutWrite =
        InheritableFile(out.kind == StdoutTo::kFile ? out.path : "NUL", GENERIC_WRITE, CREATE_ALWAYS);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = stdoutWrite;
  startup.hStdError = err;
  // Arguments are UTF-8; the program gets them as the UTF-16 of a Windows command line.
  std::wstring wideCommand = Wide(command);
  // CreateProcessW may write into the command line, so it gets a buffer of its own. The TRUE lets
  // the child inherit the handles.
  const BOOL started = CreateProcessW(nullptr, wideCommand.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &impl_->process);
  CloseHandle(in);
  CloseHandle(err);
  // The child holds its own copy; this one left open would keep ReadStdout from seeing the end of
  // the stream.
  CloseHandle(stdoutWrite);
  if (!started) throw std::runtime_error("cannot start " + command);
}

Running::~Running() {
  if (impl_->process.hProcess) {
    TerminateProcess(impl_->process.hProcess, 1);
    WaitForSingleObject(impl_->process.hProcess, INFINITE);
    CloseHandle(impl_->process.hProcess);
    CloseHandle(impl_->process.hThread);
  }
  CloseStdout();
  delete impl_;
}

std::string Running::ReadStdout(size_t count) {
  std::string bytes;
  char block[1 << 16];
  while (bytes.size() < count) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof block, count - bytes.size()));
    // When the last writer has closed the pipe, ReadFile fails, which is taken as the end of the
    // stream.
    if (!ReadFile(impl_->stdoutRead, block, want, &got, nullptr) || got == 0) break;
    bytes.append(block, got);
  }
  return bytes;
}

void Running::CloseStdout() {
  if (impl_->stdoutRead) CloseHandle(impl_->stdoutRead);
  impl_->stdoutRead = nullptr;
}

Finished Running::Wait() {
  WaitForSingleObject(impl_->process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(impl_->process.hProcess, &code);
  CloseHandle(impl_->process.hProcess);
  CloseHandle(impl_->process.hThread);
  impl_->process = {};
  Finished finished;
  // Windows has no ending by signal, so a terminated process also counts as exited, with the code
  // given to TerminateProcess.
  finished.exited = true;
  finished.status = static_cast<int>(code);
  if (impl_->errorsCollected) finished.errors = ReadText(impl_->errorsPath);
  return finished;
}

size_t Running::StdoutPipeBuffer() const {
  return 0;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace e2e
