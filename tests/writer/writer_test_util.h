// Small helpers shared by the writer tests.
#ifndef DRAVIK_TESTS_WRITER_TEST_UTIL_H
#define DRAVIK_TESTS_WRITER_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Dravik.h"
#include "support/temp_dir.h"

namespace dravik::test {

// A file created (or truncated) for writing, as a host would open it.
inline HANDLE CreateOutputFile(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

inline uint32_t FrameBytes(int width, int height) {
  uint32_t luma = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  return luma + 2 * (luma / 4);
}

// A source image of one colour (bytes blue, green, red).
inline std::vector<uint8_t> SolidPicture(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = b;
    pixels[i + 1] = g;
    pixels[i + 2] = r;
  }
  return pixels;
}

// The frame that ImageToYUV makes of a frame-sized picture, on a writer opened
// at that size.
inline std::vector<uint8_t> ConvertedFrame(const std::vector<uint8_t>& picture, int width, int height) {
  TempDir dir;
  CDravik writer;
  EXPECT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), width, height, 0, 0u, 0), 1);
  std::vector<uint8_t> frame(FrameBytes(width, height));
  EXPECT_EQ(writer.ImageToYUV(picture.data(), frame.data()), 1);
  writer.CloseFile();
  return frame;
}

// What DravikLastResult tells of the writer's last call on this thread.
inline DravikResult LastResult(const CDravik& writer) {
  DravikResult result{};
  EXPECT_EQ(DravikLastResult(&writer, &result), 1);
  return result;
}

inline std::string AsText(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace dravik::test

#endif
