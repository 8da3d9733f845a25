// Reads back a stream the program wrote: header, frames, pixel colours
// (the frames split by the tests' one stream reader).
#ifndef DRAVIK_TESTS_CLI_E2E_Y4M_STREAM_H
#define DRAVIK_TESTS_CLI_E2E_Y4M_STREAM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/stream_parser.h"

namespace e2e {

// What precedes each frame of a framed stream.
constexpr char kFrameMarker[] = "FRAME\n";
constexpr size_t kFrameMarkerBytes = sizeof kFrameMarker - 1;

struct YCbCr {
  int y, cb, cr;
};

// BT.601 studio range, the conversion the writer makes.
YCbCr YcbcrOf(int red, int green, int blue);
// Each component within tolerance.
bool Near(YCbCr a, YCbCr b, int tolerance = 3);

class Stream {
 public:
  // A framed stream (header line, then "FRAME\n" records); when raw, frames
  // of the given size alone.
  static Stream Framed(const std::vector<unsigned char>& bytes);
  static Stream Raw(const std::vector<unsigned char>& bytes, int width, int height);

  const std::string& Header() const { return header_; }  // without the line feed
  int Width() const { return width_; }
  int Height() const { return height_; }
  size_t Frames() const { return frames_.size(); }
  // False when the bytes do not end at a frame's end, or a marker is wrong.
  bool Whole() const { return whole_; }
  // The colour at (x, y) of a frame, y from the top.
  YCbCr At(size_t frame, int x, int y) const;

 private:
  void Split(const std::vector<unsigned char>& bytes, bool framed);

  std::string header_;
  int width_ = 0, height_ = 0;
  std::vector<std::vector<uint8_t>> frames_;
  bool whole_ = false;
};

}  // namespace e2e

#endif
