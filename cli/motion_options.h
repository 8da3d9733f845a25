// Motion and transitions as the command line and list files name them.
#ifndef DRAVIK_CLI_MOTION_OPTIONS_H
#define DRAVIK_CLI_MOTION_OPTIONS_H

#include <string>

#include "show/motion.h"

namespace cli {

// True when key is one of the settings: crossfade, fade-in, fade-out,
// motion, curve, start, end. The command line spells them as options
// (--crossfade 1), list lines as key=value (crossfade=1).
bool IsMotionSetting(const std::string& key);

// Sets key to value in settings; returns what is wrong with the value, or
// an empty text.
std::string ApplyMotionSetting(const std::string& key, const std::string& value,
                               dravik::show::MotionSettings& settings);

}  // namespace cli

#endif
