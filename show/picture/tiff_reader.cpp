/*
 * Decodes the first page of a TIFF held in memory into a bottom-up B,G,R picture, flattened onto a
 * background colour. ReadTiff opens the bytes through callbacks that share one MemoryFile, whose
 * offset is the read position, while libtiff's errors go into an ErrorText that Fail turns into an
 * exception. The page comes out in bands of 32-bit pixels, and Composite blends each row into its
 * place. Both structs must outlive the TIFF handle, which keeps pointers to them.
 */
#include "tiff_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

namespace dravik::show {
namespace {

constexpr uint64_t kMaxBandBytes = uint64_t{1} << 28;

struct MemoryFile {
  const unsigned char* data;
  size_t size;
  uint64_t offset;
};

struct ErrorText {
  char text[200] = "";
};

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t count) {
  auto& file = *static_cast<MemoryFile*>(handle);
  // The offset may lie past the end, since SeekProc allows it; testing that first keeps the
  // unsigned subtraction below from wrapping.
  if (count <= 0 || file.offset >= file.size) return 0;
  const size_t taken = std::min(static_cast<size_t>(count), static_cast<size_t>(file.size - file.offset));
  std::memcpy(out, file.data + file.offset, taken);
  file.offset += taken;
  return static_cast<tmsize_t>(taken);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
  return 0;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto& file = *static_cast<MemoryFile*>(handle);
  const uint64_t base = whence == SEEK_CUR ? file.offset : whence == SEEK_END ? file.size : 0;
  // Refuses a sum that would wrap: a wrapped offset would land back inside the file and read the
  // wrong bytes.
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  file.offset = base + offset;
  return file.offset;
}

int CloseProc(thandle_t) {
  return 0;
}

toff_t SizeProc(thandle_t handle) {
  return static_cast<MemoryFile*>(handle)->size;
}

int MapProc(thandle_t handle, void** base, toff_t* size) {
  auto& file = *static_cast<MemoryFile*>(handle);
  *base = const_cast<unsigned char*>(file.data);
  *size = file.size;
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps the first error of this file; returns 1 so that libtiff does not
// also print it.
int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto& error = *static_cast<ErrorText*>(user);
  // An empty text means no error yet. Longer messages are cut to 199 characters and the
  // terminator.
  if (error.text[0] == '\0') std::vsnprintf(error.text, sizeof error.text, format, args);
  return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// libtiff's allocation failures say "memory" ("Out of memory", "Failed to
// allocate memory for ...").
[[noreturn]] void Fail(const ErrorText& error, const char* fallback) {
  if (std::strstr(error.text, "memory") != nullptr)
    throw PictureMemoryError("not enough memory to decode the TIFF");
  throw PictureError(std::string("corrupt TIFF: ") + (error.text[0] != '\0' ? error.text : fallback));
}

// Rows of premultiplied A,B,G,R in a 32-bit word (libtiff's raster) onto
// the background, as B,G,R.
void Composite(const uint32_t* raster, size_t count, unsigned background, unsigned char* bgr) {
  const unsigned blue = (background >> 16) & 0xFF, green = (background >> 8) & 0xFF, red = background & 0xFF;
  for (size_t i = 0; i < count; ++i, bgr += 3) {
    const uint32_t p = raster[i];
    // The colour is already multiplied by alpha, so only the background is weighted, and 127
    // rounds the division. With alpha 128, blue 100 and background blue 255, the rest is 127 and
    // the result 100 + 127 = 227. The cap at 255 stops a colour larger than its alpha from
    // wrapping round to dark.
    const unsigned alpha = TIFFGetA(p), rest = 255 - alpha;
    bgr[0] = static_cast<unsigned char>(std::min(255u, TIFFGetB(p) + (blue * rest + 127) / 255));
    bgr[1] = static_cast<unsigned char>(std::min(255u, TIFFGetG(p) + (green * rest + 127) / 255));
    bgr[2] = static_cast<unsigned char>(std::min(255u, TIFFGetR(p) + (red * rest + 127) / 255));
  }
}

}  // namespace

Picture ReadTiff(const unsigned char* data, size_t size, unsigned background) {
  MemoryFile file{data, size, 0};
  ErrorText error;
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                       TIFFOpenOptionsFree);
  if (!options) throw PictureMemoryError("not enough memory to decode the TIFF");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &error);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, nullptr);
  // No single allocation of libtiff's may pass the picture limit.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxPictureBytes));
  // Declared after file, error and options, so it is closed before they go. The "m" in the mode
  // turns memory mapping off, so libtiff fetches the bytes through ReadProc.
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("picture", "rm", &file, ReadProc, WriteProc,
                                                           SeekProc, CloseProc, SizeProc, MapProc, UnmapProc,
                                                           options.get()));
  if (!tiff) Fail(error, "no picture directory");

  char why[1024] = "";
  if (!TIFFRGBAImageOK(tiff.get(), why)) {
    throw PictureError(std::string("this kind of TIFF cannot be read: ") + why);
  }
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageBegin(&image, tiff.get(), 0, why))
    throw PictureError(std::string("corrupt TIFF: ") + why);
  // Declared after tiff, so the image state is released while the TIFF it refers to is still open.
  std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> end(&image, TIFFRGBAImageEnd);
  // Rows as stored, top first: the orientation is applied by the caller.
  image.req_orientation = ORIENTATION_TOPLEFT;
  image.orientation = ORIENTATION_TOPLEFT;
  const uint32_t width = image.width, height = image.height;
  Picture picture = AllocatePicture(width, height);

  // In bands of whole strips or tiles, so that none is decoded twice.
  uint32_t band = 64;
  uint32_t unit = 0;
  if (TIFFIsTiled(tiff.get()) ? TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &unit)
                              : TIFFGetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, &unit)) {
    // A strip may claim far more rows than the picture has, hence the cap at height. Strips of 100
    // rows in a picture 1000 high give a band of 100; strips of 16 leave it at 64.
    if (unit > 0) band = std::max(band, std::min(unit, height));
  }
  // Holds the raster to kMaxBandBytes: at a width of 10000 that is at most 6710 rows. The lower
  // bound of one row keeps the loop advancing when a single row exceeds the limit.
  band = std::min({band, height, std::max<uint32_t>(1, kMaxBandBytes / (uint64_t{width} * 4))});
  std::vector<uint32_t> raster(size_t{width} * band);
  for (uint32_t top = 0; top < height; top += band) {
    const uint32_t rows = std::min(band, height - top);
    image.row_offset = static_cast<int>(top);
    image.col_offset = 0;
    if (!TIFFRGBAImageGet(&image, raster.data(), width, rows)) Fail(error, "the pixels cannot be decoded");
    for (uint32_t row = 0; row < rows; ++row) {
      // Flips the order of rows: in a picture 100 high, row 0 of the band at 64 goes to memory row
      // 35.
      Composite(raster.data() + size_t{row} * width, width, background,
                picture.bgr.data() + (size_t{height} - 1 - top - row) * width * 3);
    }
  }
  return picture;
}

}  // namespace dravik::show
