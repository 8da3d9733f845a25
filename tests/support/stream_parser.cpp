/*
 * Cuts a stream front to back at one moving offset, returning early with complete still false at
 * the first thing that does not fit; frames found before that are kept.
 */
#include "support/stream_parser.h"

#include <algorithm>
#include <cstring>

namespace dravik::test {

ParsedStream ParseStream(const std::vector<uint8_t>& bytes, size_t frameBytes, bool hasHeader, bool framed) {
  ParsedStream parsed;
  size_t at = 0;
  if (hasHeader) {
    auto end = std::find(bytes.begin(), bytes.end(), '\n');
    if (end == bytes.end()) return parsed;
    at = static_cast<size_t>(end - bytes.begin()) + 1;
    parsed.header.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  while (at < bytes.size()) {
    if (framed) {
      if (bytes.size() - at < 6 || std::memcmp(&bytes[at], "FRAME\n", 6) != 0) return parsed;
      at += 6;
    }
    // With framed 6-byte frames, 20 bytes give one frame of 12 bytes with its marker, then a
    // marker and 2 stray bytes that end here.
    if (bytes.size() - at < frameBytes) return parsed;
    parsed.frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
    at += frameBytes;
  }
  parsed.complete = true;
  return parsed;
}

}  // namespace dravik::test
