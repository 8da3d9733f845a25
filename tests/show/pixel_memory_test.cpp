#include "show/picture/pixel_memory.h"

#include <gtest/gtest.h>

#include <vector>

#include "show/picture/picture.h"

namespace dravik::show {
namespace {

TEST(PixelMemory, AReleasedPictureLendsItsBlockToTheNextOneItFits) {
  ReleaseKeptPixelMemory();
  const unsigned char* first = nullptr;
  {
    const Picture landscape = AllocatePicture(640, 480);
    first = landscape.bgr.data();
  }
  EXPECT_EQ(KeptPixelMemory().blocks, 1u);
  const struct {
    int width, height;
    bool reused;
  } cases[] = {
      {480, 640, true},   // the same bytes, upright
      {600, 480, true},   // a little smaller
      {400, 300, false},  // less than three quarters: a block of its own
      {640, 481, false},  // larger
  };
  for (const auto& c : cases) {
    const Picture picture = AllocatePicture(c.width, c.height);
    EXPECT_EQ(picture.bgr.data() == first, c.reused) << c.width << " x " << c.height;
    EXPECT_EQ(picture.bgr.size(), size_t{3} * c.width * c.height);
  }
  // A small picture is the heap's.
  { const Picture icon = AllocatePicture(32, 32); }
  EXPECT_LE(KeptPixelMemory().blocks, 3u);
  ReleaseKeptPixelMemory();
  EXPECT_EQ(KeptPixelMemory().blocks, 0u);
}

TEST(PixelMemory, WhatIsKeptStaysWithinItsLimits) {
  ReleaseKeptPixelMemory();
  {
    std::vector<Picture> many;
    for (int i = 0; i < 20; ++i) many.push_back(AllocatePicture(600 + 16 * i, 400));
  }
  EXPECT_EQ(KeptPixelMemory().blocks, kKeptPixelBlocks);
  // Blocks past the byte limit push the oldest out; one alone above it is not kept.
  { const Picture large = AllocatePicture(8192, 4096); }  // 96 MiB
  EXPECT_LE(KeptPixelMemory().bytes, kKeptPixelBytes);
  { const Picture larger = AllocatePicture(8192, 6000); }  // 141 MiB
  EXPECT_LE(KeptPixelMemory().bytes, kKeptPixelBytes);
  EXPECT_LE(KeptPixelMemory().blocks, kKeptPixelBlocks);
  ReleaseKeptPixelMemory();
}

}  // namespace
}  // namespace dravik::show
