// Folders given as pictures, the show's order and its repeats.
#ifndef DRAVIK_CLI_FOLDERS_H
#define DRAVIK_CLI_FOLDERS_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "options.h"

namespace cli {

// A folder that cannot be listed; the message names it.
struct FolderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Natural order: runs of digits compare as numbers (img2 before img10),
// letters without regard to case; names equal so are told apart bytewise.
bool NaturalLess(const std::string& a, const std::string& b);

// Whether the name ends in the extension of a picture kind the program
// reads, in any case.
bool HasPictureExtension(const std::string& name);

// Each entry that names a folder becomes the folder's pictures (with its
// subfolders' when options.recursive), each with the entry's duration and
// settings, in options.order; then the whole show is shuffled when
// options.shuffleSeed is set, and repeated options.loop times in all.
// Throws UsageError for a folder without pictures or a show of too many
// pictures, FolderError for a folder that cannot be listed.
void ExpandPictures(Options& options);

// The order a seed gives n things: the same on every system and build.
std::vector<size_t> ShuffledOrder(size_t n, uint64_t seed);

}  // namespace cli

#endif
