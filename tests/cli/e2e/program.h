// Runs the built dravik program as a user would, from the tests.
#ifndef DRAVIK_TESTS_CLI_E2E_PROGRAM_H
#define DRAVIK_TESTS_CLI_E2E_PROGRAM_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Finished {
  bool exited = false;  // false: ended by a signal
  int status = -1;      // exit status when exited
  std::string errors;   // all it wrote to standard error, when collected
};

// Where the program's standard output goes.
struct StdoutTo {
  enum Kind {
    kNowhere,
    kFile,
    kPipe
  } kind = kNowhere;
  std::string path;  // for File

  static StdoutTo File(const std::string& path) { return {kFile, path}; }
  static StdoutTo Pipe() { return {kPipe, {}}; }
};

class Running {
 public:
  // Starts dravik with args; standard input is empty. Standard error goes
  // to errorsTo when given (a terminal, say), else it is collected.
  Running(const std::vector<std::string>& args, const StdoutTo& out, const std::string& errorsTo = {});
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // With StdoutTo::Pipe: reads up to count bytes of the stream (fewer at its
  // end); closing the pipe makes the program's next write fail.
  std::string ReadStdout(size_t count);
  void CloseStdout();
  // With StdoutTo::Pipe: the pipe's buffer in bytes (Linux; 0 elsewhere).
  size_t StdoutPipeBuffer() const;
  // Ctrl-C, as a terminal sends it (Linux: Wine gives no way to send a
  // console event between its processes).
  void Interrupt();
  Finished Wait();
#ifndef _WIN32
  // Wait() for at most that long; none when the program still runs (it is
  // ended with the Running).
  std::optional<Finished> WaitAtMost(int milliseconds);
#endif

 private:
  struct Impl;
  Impl* impl_;
};

// Runs to the end.
Finished RunProgram(const std::vector<std::string>& args, const StdoutTo& out = {});

// Runs to the end with its address space limited to `bytes`, as prlimit
// --as does; standard output to nowhere (Linux).
Finished RunProgramInAddressSpace(const std::vector<std::string>& args, uint64_t bytes);

// A file of this test run's own folder (removed at exit).
std::string TempPath(const std::string& name);

std::string ReadText(const std::string& path);
bool FileExists(const std::string& path);
size_t FileSize(const std::string& path);  // 0 when missing (Linux, for the cancel tests)
// The program's temporary files beside path, which a file output is
// written as until the show ends (none once it has ended).
std::vector<std::string> StagedBeside(const std::string& path);
// Waits, for about 5 s at most, until the file at path (or its temporary
// file) holds bytes, then
// sends Ctrl-C and waits for the end (Linux, for the cancel tests).
Finished InterruptOnceWritten(Running& running, const std::string& path, size_t bytes);

}  // namespace e2e

#endif
