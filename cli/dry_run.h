// --dry-run: the show's plan in words, nothing written.
#ifndef DRAVIK_CLI_DRY_RUN_H
#define DRAVIK_CLI_DRY_RUN_H

#include <string>

#include "options.h"
#include "show/plan.h"

namespace cli {

// The plan as printed: a line for each picture, then the pictures, frames,
// running time and stream size, then the warnings.
std::string PlanText(const Options& options, const dravik::show::ShowPlan& plan);

// The exit status of a dry run: 2 when the show cannot be written at all,
// 1 when a picture cannot be read (with keep-going: when none can), else 0.
int PlanStatus(const Options& options, const dravik::show::ShowPlan& plan);

}  // namespace cli

#endif
