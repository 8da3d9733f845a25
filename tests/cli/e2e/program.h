// Runs the built dravik program as a user would, from the tests.
#ifndef DRAVIK_TESTS_CLI_E2E_PROGRAM_H
#define DRAVIK_TESTS_CLI_E2E_PROGRAM_H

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
    Nowhere,
    File,
    Pipe
  } kind = Nowhere;
  std::string path;  // for File

  static StdoutTo file(const std::string& path) { return {File, path}; }
  static StdoutTo pipe() { return {Pipe, {}}; }
};

class Running {
 public:
  // Starts dravik with args; standard input is empty. Standard error goes
  // to errors_to when given (a terminal, say), else it is collected.
  Running(const std::vector<std::string>& args, const StdoutTo& out, const std::string& errors_to = {});
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // With StdoutTo::Pipe: reads up to count bytes of the stream (fewer at its
  // end); closing the pipe makes the program's next write fail.
  std::string read_stdout(size_t count);
  void close_stdout();
  // Ctrl-C, as a terminal sends it (Linux: Wine gives no way to send a
  // console event between its processes).
  void interrupt();
  Finished wait();

 private:
  struct Impl;
  Impl* impl_;
};

// Runs to the end.
Finished run(const std::vector<std::string>& args, const StdoutTo& out = {});

// A file of this test run's own folder (removed at exit).
std::string temp_path(const std::string& name);

std::string read_text(const std::string& path);
bool file_exists(const std::string& path);
size_t file_size(const std::string& path);  // 0 when missing (Linux, for the cancel tests)

}  // namespace e2e

#endif
