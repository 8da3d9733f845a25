// Writes the picture readers' fuzz seeds (fuzz/corpus/picture_readers) with
// the tests' own generators:  dravik_make_reader_seeds FOLDER
#include <cstdio>
#include <string>

#include "support/encoded_pictures.h"
#include "support/test_pictures.h"

int main(int argc, char** argv) {
  // The program's own name counts in argc, so 2 means exactly one argument; otherwise it exits
  // with 2 before argv[1] is read or a seed is written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: dravik_make_reader_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  auto save = [&](const char* name, const std::vector<unsigned char>& bytes) {
    testpic::WriteFile(folder + "/" + name, bytes);
  };
  // Alpha by column, whatever the row: x = 0 gives 0, the rest 255, so a 4 x 3 picture has 3 clear
  // pixels out of 12.
  auto leftClear = [](int x, int) -> unsigned char { return x == 0 ? 0 : 255; };
  using testpic::Distinct;
  using testpic::TiffKind;
  save("lossless_alpha_6x4.webp", testpic::WebpFile(6, 4, Distinct, true, leftClear));
  save("lossy_16x8.webp", testpic::WebpFile(16, 8, Distinct, false));
  save("animated_4x3.webp", testpic::WebpFile(4, 3, Distinct, true, nullptr, 2));
  testpic::TiffLayout turned;
  // Orientation 6 is a quarter turn, so the 5 x 3 stored pixels stand 3 wide and 5 high when
  // upright.
  turned.orientation = 6;
  turned.pages = 2;
  save("rgb8_turned_two_pages_5x3.tif", testpic::TiffFile(5, 3, TiffKind::kRgb8, Distinct, nullptr, turned));
  testpic::TiffLayout big;
  // A fresh layout, so the turn and second page above don't carry over.
  big.bigEndian = true;
  save("rgba8_big_endian_4x3.tif", testpic::TiffFile(4, 3, TiffKind::kRgba8, Distinct, leftClear, big));
  save("palette8_4x3.tif", testpic::TiffFile(4, 3, TiffKind::kPalette8, Distinct));
  save("grey16_4x3.tif", testpic::TiffFile(4, 3, TiffKind::kGrey16, Distinct));
  save("hevc_16x16.heic", testpic::HeifFile(16, 16, testpic::HeifCodec::kHevc, Distinct));
  save("av1_alpha_16x16.avif", testpic::HeifFile(16, 16, testpic::HeifCodec::kAv1, Distinct, leftClear));
  return 0;
}
