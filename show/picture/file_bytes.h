// Reads a whole picture file into memory.
#ifndef DRAVIK_SHOW_PICTURE_FILE_BYTES_H
#define DRAVIK_SHOW_PICTURE_FILE_BYTES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dravik::show {

// Throws PictureError (unreadable, or larger than 1 GiB). makeRoom, when
// given, is told the file's size before it is read.
std::vector<unsigned char> ReadFileBytes(const std::string& path,
                                         const std::function<void(uint64_t bytes)>& makeRoom = nullptr);

}  // namespace dravik::show

#endif
