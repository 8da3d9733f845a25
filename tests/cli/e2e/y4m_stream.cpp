/*
 * Turns the bytes of a written video back into frames whose pixels can be looked up as Y, Cb and
 * Cr. Framed takes the size from the header line and Raw from its caller; both must set it before
 * Split, which works out the frame length from it. At then reads the planes in place.
 */
#include "y4m_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace e2e {
namespace {

// The tag counts only after a space. atoi stops at the first character that is not a digit, and
// gives 0 if none follows the tag.
int Field(const std::string& header, char tag) {
  const size_t at = header.find(std::string(" ") + tag);
  if (at == std::string::npos) throw std::runtime_error("no " + std::string(1, tag) + " in " + header);
  return std::atoi(header.c_str() + at + 2);
}

}  // namespace

YCbCr YcbcrOf(int r, int g, int b) {
  // White, 255 in each channel, gives 16 + 219 = 235 with both chroma at 128, because each row of
  // chroma weights adds up to 0.
  return {static_cast<int>(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255)),
          static_cast<int>(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255)),
          static_cast<int>(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255))};
}

bool Near(YCbCr a, YCbCr b, int tolerance) {
  return std::abs(a.y - b.y) <= tolerance && std::abs(a.cb - b.cb) <= tolerance &&
         std::abs(a.cr - b.cr) <= tolerance;
}

Stream Stream::Framed(const std::vector<unsigned char>& bytes) {
  Stream s;
  const auto end = std::find(bytes.begin(), bytes.end(), '\n');
  if (end == bytes.end()) throw std::runtime_error("no stream header");
  s.header_.assign(bytes.begin(), end);
  s.width_ = Field(s.header_, 'W');
  s.height_ = Field(s.header_, 'H');
  s.Split(bytes, true);
  return s;
}

Stream Stream::Raw(const std::vector<unsigned char>& bytes, int width, int height) {
  Stream s;
  s.width_ = width;
  s.height_ = height;
  s.Split(bytes, false);
  return s;
}

void Stream::Split(const std::vector<unsigned char>& bytes, bool framed) {
  dravik::test::ParsedStream parsed =
      dravik::test::ParseStream(bytes, dravik::test::FrameBytesOf(width_, height_), framed, framed);
  frames_ = std::move(parsed.frames);
  whole_ = parsed.complete;
}

YCbCr Stream::At(size_t frame, int x, int y) const {
  if (frame >= frames_.size() || x < 0 || y < 0 || x >= width_ || y >= height_)
    throw std::out_of_range("no such pixel");
  const unsigned char* planes = frames_[frame].data();
  const size_t luma = size_t(width_) * height_;
  // Four pixels share one chroma sample. At 720 wide, pixel (5, 3) is at 1 * 360 + 2 = 362 in the
  // Cb plane, and Cr starts a quarter of the luma size later.
  const size_t chroma = size_t(y / 2) * (width_ / 2) + x / 2;
  return {planes[size_t(y) * width_ + x], planes[luma + chroma], planes[luma + luma / 4 + chroma]};
}

}  // namespace e2e
