// Splits a written stream into its header line and its frames.
#ifndef DRAVIK_TESTS_WRITER_STREAM_PARSER_H
#define DRAVIK_TESTS_WRITER_STREAM_PARSER_H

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

// `hasHeader`: a header line first; `framed`: "FRAME\n" before every frame.
ParsedStream ParseStream(const std::vector<uint8_t>& bytes, size_t frameBytes, bool hasHeader, bool framed);

}  // namespace dravik::test

#endif
