#include "show/picture/jpeg_scan_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "show/picture/jpeg_reader.h"
#include "support/encoded_pictures.h"

namespace dravik::show {
namespace {

// A JPEG of the pattern: colour 4:2:0, or grey, with restart markers every
// `restart` MCUs (0: none).
std::vector<unsigned char> Jpeg(int width, int height, bool grey, unsigned restart,
                                bool progressive = false) {
  testpic::JpegLayout layout;
  layout.quality = 90;
  layout.grey = grey;
  layout.restart = restart;
  layout.progressive = progressive;
  return testpic::JpegFile(width, height, testpic::Distinct, layout);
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

// Where the coded data of each scan lies: from the end of its SOS segment
// to the marker that ends it.
std::vector<std::pair<size_t, size_t>> CodedData(const std::vector<unsigned char>& file) {
  std::vector<std::pair<size_t, size_t>> scans;
  for (size_t i = 2; i + 3 < file.size(); ++i) {
    if (file[i] != 0xFF || file[i + 1] != 0xDA) continue;
    const size_t start = i + 2 + ((size_t{file[i + 2]} << 8) | file[i + 3]);
    size_t end = start;
    while (end + 1 < file.size() &&
           !(file[end] == 0xFF && file[end + 1] != 0 && (file[end + 1] < 0xD0 || file[end + 1] > 0xD7)))
      ++end;
    scans.emplace_back(start, end);
    i = end - 1;
  }
  return scans;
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
  for (const bool progressive : {false, true}) {
    for (const bool grey : {false, true}) {
      for (const unsigned restart : {0u, 1u, 3u}) {
        const auto file = Jpeg(97, 61, grey, restart, progressive);
        EXPECT_FALSE(JpegScanFault(file.data(), file.size())) << progressive << grey << " " << restart;
      }
    }
    const auto flat = testpic::FlatGreyJpegFile(512, 256, progressive);
    EXPECT_FALSE(JpegScanFault(flat.data(), flat.size())) << progressive;
  }
  for (const char* sample : {"/harbour.jpg", "/harbour-progressive.jpg", "/lighthouse.jpg"}) {
    const auto file = testpic::ReadFile(std::string(DRAVIK_SAMPLES_DIR) + sample);
    ASSERT_FALSE(file.empty());
    EXPECT_FALSE(JpegScanFault(file.data(), file.size())) << sample;
  }
}

// Where each SOS segment starts (at its 0xFF).
std::vector<size_t> ScanHeaders(const std::vector<unsigned char>& file) {
  std::vector<size_t> headers;
  for (const auto& [start, end] : CodedData(file)) {
    size_t at = start;
    while (!(file[at] == 0xFF && file[at + 1] == 0xDA)) --at;
    headers.push_back(at);
  }
  return headers;
}

TEST(JpegScanCheck, ProgressiveScansOutOfSequenceAreRefusedAsTheDecoderRefusesThem) {
  // Colour 4:2:0 in ten scans: DC of all three (Al 1), Y's AC 1-5 (Al 2), the
  // chroma's AC, Y's AC 6-63, then refinements, Y's last.
  const auto sound = Jpeg(97, 61, false, 0, true);
  const auto headers = ScanHeaders(sound);
  ASSERT_EQ(headers.size(), 10u);
  // The last three bytes of a header: Ss, Se, Ah << 4 | Al.
  auto band = [&](size_t scan) {
    return headers[scan] + 2 + ((size_t{sound[headers[scan] + 2]} << 8) | sound[headers[scan] + 3]) - 3;
  };
  auto edited = [&](size_t at, unsigned char value) {
    auto file = sound;
    file[at] = value;
    return file;
  };
  auto dcTableSymbol = [&](unsigned char value) {  // the first symbol of the first DC table
    auto file = sound;
    for (size_t i = 2; i + 4 < file.size(); ++i) {
      if (file[i] == 0xFF && file[i + 1] == 0xC4 && (file[i + 4] >> 4) == 0) {
        file[i + 4 + 17] = value;
        break;
      }
    }
    return file;
  };
  auto withoutScan = [&](size_t scan) {  // its header and coded data
    auto file = sound;
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(headers[scan]),
               file.begin() + static_cast<std::ptrdiff_t>(CodedData(sound)[scan].second));
    return file;
  };
  const struct {
    const char* what;
    std::vector<unsigned char> file;
    const char* words;
  } cases[] = {
      {"a DC band past coefficient 0", edited(band(0) + 1, 5), "invalid progressive parameters Ss=0 Se=5"},
      {"a refinement that is no bit finer", edited(band(1) + 2, 0x12), "invalid progressive parameters"},
      {"a shift past 13 bits", edited(band(1) + 2, 0x0E), "invalid progressive parameters"},
      {"a refinement of bits not coded", edited(band(5) + 2, 0x32),
       "inconsistent progression sequence for component 0 coefficient 1"},
      {"AC before DC", withoutScan(0), "inconsistent progression sequence for component 0 coefficient 0"},
      {"a DC category past 15", dcTableSymbol(16), "bad Huffman table"},
  };
  for (const auto& c : cases) {
    const auto fault = JpegScanFault(c.file.data(), c.file.size());
    EXPECT_TRUE(DecoderRefusal(c.file)) << c.what;
    ASSERT_TRUE(fault) << c.what;
    EXPECT_NE(fault->find(c.words), std::string::npos) << c.what << ": " << *fault;
  }
}

TEST(JpegScanCheck, DamagedScansAreRefusedWhereTheDecoderRefusesThem) {
  std::mt19937 random(16);
  for (const bool progressive : {false, true}) {
    int refused = 0, differ = 0, compared = 0;
    for (const bool grey : {false, true}) {
      for (const unsigned restart : {0u, 2u}) {
        const auto sound = Jpeg(97, 61, grey, restart, progressive);
        const auto scans = CodedData(sound);
        ASSERT_EQ(scans.size(), progressive ? (grey ? 6u : 10u) : 1u);
        for (int round = 0; round < 150; ++round) {
          std::vector<unsigned char> file = sound;
          const auto [start, end] = scans[random() % scans.size()];
          const size_t at = start + random() % (end - start);
          switch (round % 3) {
            case 0:
              file[at] ^= static_cast<unsigned char>(1 + random() % 255);
              break;
            case 1:
              file.insert(file.begin() + static_cast<std::ptrdiff_t>(at),
                          static_cast<unsigned char>(random()));
              break;
            default:
              file.erase(file.begin() + static_cast<std::ptrdiff_t>(at),
                         file.begin() + static_cast<std::ptrdiff_t>(std::min(end, at + 1 + random() % 40)));
          }
          if (!EndsAfterItsScan(file)) continue;  // the truncation check's
          const auto refusal = DecoderRefusal(file);
          const auto fault = JpegScanFault(file.data(), file.size());
          SCOPED_TRACE("progressive " + std::to_string(progressive) + ", grey " + std::to_string(grey) +
                       ", restart " + std::to_string(restart) + ", round " + std::to_string(round) + ": " +
                       fault.value_or("no fault found") + " / " + refusal.value_or("read"));
          if (progressive) {
            // No fast path: the check follows the decoder's bit buffer and
            // gives its verdict.
            EXPECT_EQ(fault.has_value(), refusal.has_value());
          } else if (refusal && !fault) {
            // Whatever the decoder refuses is refused, but for a few bytes after
            // the scan's last code that libjpeg-turbo passes over or not as its
            // bit buffer happens to stand.
            EXPECT_GT(ExtraneousBytes(*refusal), 0u);
            EXPECT_LE(ExtraneousBytes(*refusal), 7u);
          }
          // Refused beyond it: codes no table has, which its fast path takes as
          // zeros without a word, and bytes before a restart marker that its
          // buffer had taken.
          differ += fault.has_value() != refusal.has_value() ? 1 : 0;
          refused += refusal ? 1 : 0;
          ++compared;
        }
      }
    }
    SCOPED_TRACE(progressive ? "progressive" : "sequential");
    EXPECT_GT(refused, compared / 2);  // most damage is seen
    EXPECT_LT(differ, compared / 20);
  }
}

}  // namespace
}  // namespace dravik::show
