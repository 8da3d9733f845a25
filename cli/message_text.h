// Messages for the terminal that quote what the user gave: names, options,
// list lines.
#ifndef DRAVIK_CLI_MESSAGE_TEXT_H
#define DRAVIK_CLI_MESSAGE_TEXT_H

#include <cstddef>
#include <string>

namespace cli {

// Words longer than this (runs of bytes without a space) are cut.
constexpr size_t kMostWordBytes = 240;

// The text with control bytes (escape, backspace, carriage return, C1
// controls ...) and bytes that are not UTF-8 written as \xHH, so that
// nothing quoted reaches the terminal as a command; a word longer than
// kMostWordBytes keeps its start and its end around "...".
std::string TerminalSafe(const std::string& text);

}  // namespace cli

#endif
