// Reads a whole picture file into memory.
#ifndef DRAVIK_SHOW_PICTURE_FILE_BYTES_H
#define DRAVIK_SHOW_PICTURE_FILE_BYTES_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pixel_memory.h"

namespace dravik::show {

// Throws PictureError: unreadable, larger than 1 GiB, or not a regular file
// (a device such as /dev/zero, a pipe, a folder: never waited for).
// makeRoom, when given, is told the file's size before it is read;
// cancelled, when given, is asked between blocks and ends the read with
// PictureError when it says so.
std::vector<unsigned char> ReadFileBytes(const std::string& path,
                                         const std::function<void(uint64_t bytes)>& makeRoom = nullptr,
                                         const std::function<bool()>& cancelled = nullptr);

// The same into pictures' memory (pixel_memory.h), kept for the next file
// once released.
PixelBytes ReadPictureFileBytes(const std::string& path,
                                const std::function<void(uint64_t bytes)>& makeRoom = nullptr,
                                const std::function<bool()>& cancelled = nullptr);

// The same for a text of any kind of file, pipes too (a list given as
// /dev/stdin); at most 1 GiB.
std::vector<unsigned char> ReadAnyFileBytes(const std::string& path);

// At most maxBytes from the start of a regular file, and in fileBytes the
// whole file's size. Throws PictureError as ReadFileBytes does.
std::vector<unsigned char> ReadFileStart(const std::string& path, size_t maxBytes, uint64_t& fileBytes);

// Why the file open as this descriptor is no picture (a device, a pipe, a
// folder, in words); none for a regular file.
std::optional<std::string> NotAPictureFile(int fd);

}  // namespace dravik::show

#endif
