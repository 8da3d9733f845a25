/*
 * Tests JpegExifOrientation on files built in memory: one helper writes a TIFF block with a single
 * directory, the other wraps it in a JPEG's APP1 segment. Valid values 1 to 8 must come back
 * unchanged in both byte orders, and files without a usable tag must give 1. The last test cuts
 * and damages a good file, where only the range of the answer can be checked.
 */
#include "show/picture/exif_orientation.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace dravik::show {
namespace {

// A JPEG start with one APP1 Exif segment around the given TIFF bytes.
std::vector<unsigned char> JpegWithTiff(const std::vector<unsigned char>& tiff) {
  std::vector<unsigned char> out = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00};  // a small APP0 first
  // The segment length counts its own two bytes and the six of the Exif signature but not the
  // marker: the 38 bytes of Tiff() give 46.
  const size_t length = 2 + 6 + tiff.size();
  out.insert(out.end(),
             {0xFF, 0xE1, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
  out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
  return out;
}

// Builds 38 bytes: an 8-byte header, the entry count, two 12-byte entries and a zero offset that
// ends the directory chain. The wanted tag comes second, so a reader has to step over Make to
// reach it.
std::vector<unsigned char> Tiff(bool bigEndian, unsigned tag, unsigned type, unsigned count, unsigned value) {
  auto u16 = [&](unsigned v) {
    return bigEndian
               ? std::vector<unsigned char>{static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}
               : std::vector<unsigned char>{static_cast<unsigned char>(v),
                                            static_cast<unsigned char>(v >> 8)};
  };
  auto u32 = [&](unsigned v) {
    auto high = u16(v >> 16), low = u16(v & 0xFFFF);
    std::vector<unsigned char> out = bigEndian ? high : low;
    const auto& rest = bigEndian ? low : high;
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  };
  const unsigned char order = bigEndian ? 'M' : 'I';
  std::vector<unsigned char> out = {order, order};
  auto add = [&](const std::vector<unsigned char>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  add(u16(42));
  add(u32(8));
  add(u16(2));
  add(u16(0x010F));
  add(u16(2));
  add(u32(4));
  add(u32(0));  // Make, skipped
  add(u16(tag));
  add(u16(type));
  add(u32(count));
  // A SHORT sits in the first two bytes of the four-byte value field in either byte order, so the
  // padding follows it.
  add(u16(value));
  add(u16(0));
  add(u32(0));
  return out;
}

TEST(ExifOrientation, ReadsTheTagInEitherByteOrder) {
  for (bool bigEndian : {false, true}) {
    for (unsigned value = 1; value <= 8; ++value) {
      const auto file = JpegWithTiff(Tiff(bigEndian, 0x0112, 3, 1, value));
      EXPECT_EQ(JpegExifOrientation(file.data(), file.size()), static_cast<int>(value));
    }
  }
}

TEST(ExifOrientation, InvalidOrMissingTagsMeanAsStored) {
  const std::vector<std::vector<unsigned char>> files = {
      JpegWithTiff(Tiff(false, 0x0112, 3, 1, 9)),
      JpegWithTiff(Tiff(false, 0x0112, 3, 1, 0)),
      JpegWithTiff(Tiff(false, 0x0112, 4, 1, 6)),  // LONG, not SHORT
      JpegWithTiff(Tiff(false, 0x0112, 3, 2, 6)),
      JpegWithTiff(Tiff(false, 0x0100, 3, 1, 6)),
      {0xFF, 0xD8},
      {},
  };
  for (const auto& file : files) EXPECT_EQ(JpegExifOrientation(file.data(), file.size()), 1);
}

TEST(ExifOrientation, SurvivesEveryTruncationAndRandomDamage) {
  const auto file = JpegWithTiff(Tiff(true, 0x0112, 3, 1, 6));
  for (size_t size = 0; size <= file.size(); ++size) {
    // Heap copies of exactly this size so a sanitizer sees any overread.
    const std::vector<unsigned char> cut(file.begin(), file.begin() + size);
    const int orientation = JpegExifOrientation(cut.data(), cut.size());
    // A cut before the tag's value can only give the default 1, a cut behind it the stored 6.
    EXPECT_TRUE(orientation == 1 || orientation == 6);
  }
  // The fixed seed makes a failing round repeat on the next run.
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    auto damaged = file;
    for (int i = 0; i < 3; ++i) damaged[random() % damaged.size()] = static_cast<unsigned char>(random());
    const int orientation = JpegExifOrientation(damaged.data(), damaged.size());
    // Damage may hit the value itself, so any orientation from 1 to 8 is a fair answer.
    EXPECT_GE(orientation, 1);
    EXPECT_LE(orientation, 8);
  }
}

}  // namespace
}  // namespace dravik::show
