// One run of the program: the pictures of the options into the stream.
#ifndef DRAVIK_CLI_SHOW_H
#define DRAVIK_CLI_SHOW_H

#include "options.h"

namespace cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

// Writes the show, reporting on standard error; returns the exit status.
int RunShow(const Options& options);

}  // namespace cli

#endif
