/*
 * Loads a BMP, JPEG or PNG file into a Picture, turned as its Exif data asks. The whole file is
 * read first, and its leading bytes, not its name, choose the format. The size in the header is
 * then checked, and the caller asked to make room, before a decoder runs. BMP has one reader for
 * all systems, while JPEG and PNG go through WIC on Windows and separate readers elsewhere.
 */
#include "load_picture.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "announced_size.h"
#include "bmp_reader.h"
#include "exif_orientation.h"
#include "file_bytes.h"
#include "orientation.h"
#ifdef _WIN32
#  include "wic_reader.h"
#else
#  include "jpeg_reader.h"
#  include "png_reader.h"
#endif

namespace cli {
namespace {

bool looks_like_jpeg(const std::vector<unsigned char>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool looks_like_png(const std::vector<unsigned char>& bytes) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= 8 && std::equal(signature, signature + 8, bytes.begin());
}

#ifndef _WIN32
Size swapped(Size size) {
  return {size.height, size.width};
}
#endif

// Refuses an impossible size before any decoder allocates for it (some WIC
// versions do as soon as they open a file), and gives the caller a chance
// to make room.
void prepare_for(const std::optional<AnnouncedSize>& announced, const LoadRequest& request) {
  // A header that yields no size is not an error here: decoding goes ahead without the early check
  // or a make_room call for the pixels.
  if (!announced) return;
  const size_t bytes = checked_picture_bytes(announced->width, announced->height);
  if (request.make_room) request.make_room(bytes);
}

Picture decode(const std::vector<unsigned char>& bytes, const LoadRequest& request) {
  if (looks_like_bmp(bytes.data(), bytes.size())) {
    prepare_for(bmp_announced_size(bytes.data(), bytes.size()), request);
    // BMP returns at once, since no orientation is looked up for it.
    return read_bmp(bytes.data(), bytes.size());
  }
  const bool jpeg = looks_like_jpeg(bytes);
  if (!jpeg && !looks_like_png(bytes)) throw PictureError("not a BMP, JPEG or PNG picture");
  prepare_for(
      jpeg ? jpeg_announced_size(bytes.data(), bytes.size()) : png_announced_size(bytes.data(), bytes.size()),
      request);
  // Only JPEG is searched for Exif; 1 makes the final apply_orientation hand a PNG back unchanged.
  const int orientation = jpeg ? jpeg_exif_orientation(bytes.data(), bytes.size()) : 1;
#ifdef _WIN32
  Picture picture = read_with_wic(bytes.data(), bytes.size(), jpeg ? "JPEG" : "PNG", request.background);
#else
  Picture picture;
  if (jpeg) {
    const bool swap = orientation_swaps_sides(orientation);
    // The reader deals in stored sides, the caller in sides as seen after turning, so both
    // question and answer are swapped. With orientation 6, a stored 4000 x 3000 is put to the
    // caller as 3000 x 4000, and its answer of 600 x 800 goes back as 800 x 600.
    auto wanted = [&](Size stored) {
      if (!request.wanted) return stored;
      const Size need = request.wanted(swap ? swapped(stored) : stored);
      return swap ? swapped(need) : need;
    };
    picture = read_jpeg(bytes.data(), bytes.size(), wanted);
  } else {
    picture = read_png(bytes.data(), bytes.size(), request.background);
  }
#endif
  return apply_orientation(std::move(picture), orientation);
}

}  // namespace

// Reading and decoding both run inside the try, so running out of memory in either reaches the
// caller as a PictureError.
Picture load_picture(const std::string& path, const LoadRequest& request) {
  try {
    return decode(read_file_bytes(path, request.make_room), request);
  } catch (const std::bad_alloc&) {
    throw PictureError("not enough memory");
  }
}

}  // namespace cli
