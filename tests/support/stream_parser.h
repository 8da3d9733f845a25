// Splits a written stream into its header line and its frames: the one
// reader of streams for the writer, reliability and command-line tests.
#ifndef DRAVIK_TESTS_SUPPORT_STREAM_PARSER_H
#define DRAVIK_TESTS_SUPPORT_STREAM_PARSER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dravik::test {

struct ParsedStream {
  std::string header;                        // with its line feed; empty when absent
  std::vector<std::vector<uint8_t>> frames;  // each exactly frameBytes
  bool complete = false;                     // no stray or partial bytes
};

// The bytes of a width x height frame: Y, then Cb and Cr of a quarter each.
inline size_t FrameBytesOf(int width, int height) {
  const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
  return luma + 2 * (luma / 4);
}

// `hasHeader`: a header line first; `framed`: "FRAME\n" before every frame.
ParsedStream ParseStream(const std::vector<uint8_t>& bytes, size_t frameBytes, bool hasHeader, bool framed);

}  // namespace dravik::test

#endif
