#include "jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, whose types it uses.
#include <jerror.h>

namespace dravik::show {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool outOfMemory = false;
};

[[noreturn]] void Fail(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  errors->base.format_message(info, errors->message);
  errors->outOfMemory = errors->base.msg_code == JERR_OUT_OF_MEMORY;
  std::longjmp(errors->jump, 1);
}

// Warnings mean corrupt or missing data (a truncated file decodes as grey):
// treat them as errors.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0) Fail(info);
}

// The decoder's scale in eighths: the smallest that still covers the size
// wanted, so that the show's own reduction is left a small step (and none at
// all where an eighth fits exactly, as 1920 wide into 720).
unsigned ScaleEighths(const jpeg_decompress_struct& info, const WantedSize& wanted) {
  const Size need = wanted({static_cast<int>(info.image_width), static_cast<int>(info.image_height)});
  for (unsigned eighths = 1; eighths < 8; ++eighths) {
    const int64_t width = (int64_t{info.image_width} * eighths + 7) / 8;
    const int64_t height = (int64_t{info.image_height} * eighths + 7) / 8;
    if (width >= need.width && height >= need.height) return eighths;
  }
  return 8;
}

// Decodes into picture; returns false with errors.message set on failure.
// Only the arguments live in this frame, so the long jump skips no destructor.
bool Decode(jpeg_decompress_struct& info, ErrorManager& errors, const unsigned char* data, size_t size,
            const WantedSize& wanted, Picture& picture, std::vector<unsigned char>& inks,
            std::string& error) {
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    error = errors.message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // CMYK comes out as it is stored; Adobe's files (nearly all) store it
  // inverted, 255 meaning no ink.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  const bool inverted = cmyk && info.saw_Adobe_marker;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  info.scale_denom = 8;
  try {
    info.scale_num = ScaleEighths(info, wanted);
    jpeg_calc_output_dimensions(&info);
    picture = AllocatePicture(info.output_width, info.output_height);
    if (cmyk) inks.resize(size_t{info.output_width} * 4);
  } catch (...) {
    jpeg_destroy_decompress(&info);
    throw;
  }
  jpeg_start_decompress(&info);
  const size_t rowBytes = size_t{info.output_width} * 3;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = picture.bgr.data() + (info.output_height - 1 - info.output_scanline) * rowBytes;
    if (!cmyk) {
      jpeg_read_scanlines(&info, &row, 1);
      continue;
    }
    JSAMPROW inkRow = inks.data();
    jpeg_read_scanlines(&info, &inkRow, 1);
    for (size_t x = 0; x < info.output_width; ++x, row += 3) {
      const unsigned char* ink = &inks[x * 4];
      auto light = [&](int i) { return inverted ? ink[i] : 255 - ink[i]; };
      const unsigned black = light(3);
      row[0] = static_cast<unsigned char>((light(2) * black + 127) / 255);
      row[1] = static_cast<unsigned char>((light(1) * black + 127) / 255);
      row[2] = static_cast<unsigned char>((light(0) * black + 127) / 255);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

Picture ReadJpeg(const unsigned char* data, size_t size, const WantedSize& wanted) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = Fail;
  errors.base.emit_message = OnMessage;
  Picture picture;
  std::vector<unsigned char> inks;  // a row of CMYK
  std::string error;
  if (!Decode(info, errors, data, size, wanted, picture, inks, error)) {
    if (errors.outOfMemory) throw PictureMemoryError("not enough memory to decode the JPEG");
    throw PictureError("corrupt JPEG: " + error);
  }
  return picture;
}

}  // namespace dravik::show
