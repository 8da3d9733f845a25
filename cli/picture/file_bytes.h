// Reads a whole picture file into memory.
#ifndef DRAVIK_CLI_PICTURE_FILE_BYTES_H
#define DRAVIK_CLI_PICTURE_FILE_BYTES_H

#include <string>
#include <vector>

namespace cli {

// Throws PictureError (unreadable, or larger than 1 GiB).
std::vector<unsigned char> read_file_bytes(const std::string& path);

}  // namespace cli

#endif
