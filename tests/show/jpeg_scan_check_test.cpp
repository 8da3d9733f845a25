#include "show/picture/jpeg_scan_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "show/picture/jpeg_reader.h"
#include "support/encoded_pictures.h"

namespace dravik::show {
namespace {

// A sequential JPEG of the pattern: colour 4:2:0, or grey, with restart
// markers every `restart` MCUs (0: none).
std::vector<unsigned char> Jpeg(int width, int height, bool grey, unsigned restart) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  info.restart_interval = restart;
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * info.input_components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const testpic::Rgb c = testpic::Distinct(x, y);
      if (grey) {
        row[x] = c.g;
      } else {
        row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
      }
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// The decoder's reason for refusing the file; none when it reads it.
std::optional<std::string> DecoderRefusal(const std::vector<unsigned char>& file) {
  try {
    ReadJpeg(file.data(), file.size(), [](Size stored) { return stored; });
  } catch (const PictureError& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// Extraneous bytes the decoder's words count, 0 for other words.
size_t ExtraneousBytes(const std::string& words) {
  const size_t at = words.find(" extraneous bytes");
  if (at == std::string::npos) return 0;
  const size_t start = words.find_last_not_of("0123456789", at - 1) + 1;
  return std::stoul(words.substr(start, at - start));
}

// Where the coded data of the (only) scan starts: after the SOS segment.
size_t ScanStart(const std::vector<unsigned char>& file) {
  for (size_t i = 2; i + 3 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) return i + 2 + ((size_t{file[i + 2]} << 8) | file[i + 3]);
  }
  return file.size();
}

// Whether an end marker follows the last scan, as the truncation check asks.
bool EndsAfterItsScan(const std::vector<unsigned char>& file) {
  size_t last = 0;
  for (size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) last = i;
  }
  for (size_t i = last + 2; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xD9) return true;
  }
  return false;
}

TEST(JpegScanCheck, SoundFilesPass) {
  for (const bool grey : {false, true}) {
    for (const unsigned restart : {0u, 1u, 3u}) {
      const auto file = Jpeg(97, 61, grey, restart);
      EXPECT_FALSE(JpegScanFault(file.data(), file.size())) << grey << " " << restart;
    }
  }
  for (const char* sample : {"/harbour.jpg", "/lighthouse.jpg"}) {
    const auto file = testpic::ReadFile(std::string(DRAVIK_SAMPLES_DIR) + sample);
    ASSERT_FALSE(file.empty());
    EXPECT_FALSE(JpegScanFault(file.data(), file.size())) << sample;
  }
  const auto flat = testpic::FlatGreyJpegFile(512, 256, false);
  EXPECT_FALSE(JpegScanFault(flat.data(), flat.size()));
  const auto progressive = testpic::FlatGreyJpegFile(64, 64, true);  // not checked
  EXPECT_FALSE(JpegScanFault(progressive.data(), progressive.size()));
}

TEST(JpegScanCheck, DamagedScansAreRefusedWhereTheDecoderRefusesThem) {
  std::mt19937 random(16);
  int refused = 0, differ = 0, compared = 0;
  for (const bool grey : {false, true}) {
    for (const unsigned restart : {0u, 2u}) {
      const auto sound = Jpeg(97, 61, grey, restart);
      const size_t start = ScanStart(sound), end = sound.size() - 2;
      for (int round = 0; round < 150; ++round) {
        std::vector<unsigned char> file = sound;
        const size_t at = start + random() % (end - start);
        switch (round % 3) {
          case 0:
            file[at] ^= static_cast<unsigned char>(1 + random() % 255);
            break;
          case 1:
            file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), static_cast<unsigned char>(random()));
            break;
          default:
            file.erase(file.begin() + static_cast<std::ptrdiff_t>(at),
                       file.begin() + static_cast<std::ptrdiff_t>(std::min(end, at + 1 + random() % 40)));
        }
        if (!EndsAfterItsScan(file)) continue;  // the truncation check's
        const auto refusal = DecoderRefusal(file);
        const auto fault = JpegScanFault(file.data(), file.size());
        SCOPED_TRACE("grey " + std::to_string(grey) + ", restart " + std::to_string(restart) + ", round " +
                     std::to_string(round) + ": " + fault.value_or("no fault found") + " / " +
                     refusal.value_or("read"));
        // Whatever the decoder refuses is refused, but for a few bytes after a
        // scan's last code that libjpeg-turbo passes over or not as its bit
        // buffer happens to stand. Refused beyond it: codes no table has, which
        // its fast path takes as zeros without a word.
        if (refusal && !fault) {
          EXPECT_GT(ExtraneousBytes(*refusal), 0u);
          EXPECT_LE(ExtraneousBytes(*refusal), 7u);
          ++differ;
        } else if (!refusal && fault) {
          ++differ;  // a code it took as a zero, and what followed from there
        }
        refused += refusal ? 1 : 0;
        ++compared;
      }
    }
  }
  EXPECT_GT(refused, compared / 2);  // most damage is seen
  EXPECT_LT(differ, compared / 20);
}

}  // namespace
}  // namespace dravik::show
