/*
 * Decodes the primary image of a HEIC or AVIF file into a Picture of blue, green, red rows, the
 * bottom row first. ReadHeif gets its libheif functions from a table that LoadedHeif fills once
 * for the whole process, then goes from context to image handle to decoded image, passing each
 * heif_error through Check. The size is checked and makeRoom told before the decoding, the step
 * that needs the memory.
 */
#include "heif_reader.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <libheif/heif.h>

namespace dravik::show {
namespace {

// libheif brings its HEVC and AV1 codecs (encoders too) with it: it is
// loaded at the first HEIF picture, not with every start of the program.
struct Heif {
// The type comes from heif.h, so a pointer cannot disagree with the declaration; decltype does not
// evaluate its operand, so this needs no linking to libheif.
#define DRAVIK_HEIF_CALL(name) decltype(&::name) name = nullptr
  DRAVIK_HEIF_CALL(heif_context_alloc);
  DRAVIK_HEIF_CALL(heif_context_free);
  DRAVIK_HEIF_CALL(heif_context_read_from_memory_without_copy);
  DRAVIK_HEIF_CALL(heif_context_get_primary_image_handle);
  DRAVIK_HEIF_CALL(heif_image_handle_release);
  DRAVIK_HEIF_CALL(heif_image_handle_get_width);
  DRAVIK_HEIF_CALL(heif_image_handle_get_height);
  DRAVIK_HEIF_CALL(heif_image_handle_has_alpha_channel);
  DRAVIK_HEIF_CALL(heif_decode_image);
  DRAVIK_HEIF_CALL(heif_image_release);
  DRAVIK_HEIF_CALL(heif_image_get_width);
  DRAVIK_HEIF_CALL(heif_image_get_height);
  DRAVIK_HEIF_CALL(heif_image_get_plane_readonly);
#undef DRAVIK_HEIF_CALL
  bool loaded = false;
};

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// A failed load is remembered as well: later calls throw at once without another try, so a libheif
// installed meanwhile is found only after a restart. Once filled, the table is only read, and
// threads may share it.
const Heif& LoadedHeif(const char* kind) {
  static Heif heif;
  static std::once_flag once;
  std::call_once(once, [] {
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. The library stays
    // open, since the pointers kept in the table lead into it.
    void* library = dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    Heif h;
#define DRAVIK_HEIF_FIND(name) Find(library, #name, h.name)
    h.loaded = DRAVIK_HEIF_FIND(heif_context_alloc) && DRAVIK_HEIF_FIND(heif_context_free) &&
               DRAVIK_HEIF_FIND(heif_context_read_from_memory_without_copy) &&
               DRAVIK_HEIF_FIND(heif_context_get_primary_image_handle) &&
               DRAVIK_HEIF_FIND(heif_image_handle_release) && DRAVIK_HEIF_FIND(heif_image_handle_get_width) &&
               DRAVIK_HEIF_FIND(heif_image_handle_get_height) &&
               DRAVIK_HEIF_FIND(heif_image_handle_has_alpha_channel) && DRAVIK_HEIF_FIND(heif_decode_image) &&
               DRAVIK_HEIF_FIND(heif_image_release) && DRAVIK_HEIF_FIND(heif_image_get_width) &&
               DRAVIK_HEIF_FIND(heif_image_get_height) && DRAVIK_HEIF_FIND(heif_image_get_plane_readonly);
#undef DRAVIK_HEIF_FIND
    // Copied only when complete, so that ReadHeif can use each pointer without a null test.
    if (h.loaded) heif = h;
  });
  if (!heif.loaded) {
    throw PictureError(std::string("this system has no ") + kind +
                       " decoder: install libheif (the Debian package libheif1)");
  }
  return heif;
}

// The specific causes are told apart first; what is left counts as corrupt, with libheif's own
// message. End_of_data is matched by subcode alone, whatever the main code.
void Check(const heif_error& error, const char* kind) {
  if (error.code == heif_error_Ok) return;
  if (error.code == heif_error_Memory_allocation_error) {
    throw PictureMemoryError(std::string("not enough memory to decode the ") + kind);
  }
  if (error.code == heif_error_Unsupported_feature && error.subcode == heif_suberror_Unsupported_codec) {
    throw PictureError(std::string("this system has no decoder for this kind of ") + kind);
  }
  if (error.subcode == heif_suberror_End_of_data) {
    throw PictureError(std::string("truncated ") + kind + ": the file ends before the picture does");
  }
  throw PictureError(std::string("corrupt ") + kind + ": " + error.message);
}

}  // namespace

Picture ReadHeif(const unsigned char* data, size_t size, const char* kind, unsigned background,
                 const std::function<void(uint64_t bytes)>& makeRoom) {
  const Heif& h = LoadedHeif(kind);
  // The owning pointers are destroyed in reverse order: image, handle, then context.
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(h.heif_context_alloc(), h.heif_context_free);
  if (!context) throw PictureMemoryError(std::string("not enough memory to decode the ") + kind);
  // The context refers to data without copying it, so data must stay valid until the context is
  // freed, here at the end of the function.
  Check(h.heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr), kind);
  heif_image_handle* handle = nullptr;
  Check(h.heif_context_get_primary_image_handle(context.get(), &handle), kind);
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> ownedHandle(
      handle, h.heif_image_handle_release);
  // The size after the file's turns, as the decoder gives it.
  const int width = h.heif_image_handle_get_width(handle), height = h.heif_image_handle_get_height(handle);
  const size_t bytes = CheckedPictureBytes(width, height);
  if (makeRoom) makeRoom(bytes);

  const bool alpha = h.heif_image_handle_has_alpha_channel(handle) != 0;
  heif_image* image = nullptr;
  Check(h.heif_decode_image(handle, &image, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr),
        kind);
  std::unique_ptr<heif_image, void (*)(const heif_image*)> ownedImage(image, h.heif_image_release);
  // The decoded image's own size rules the allocation and the copy, not the handle's, so the loops
  // fit the plane.
  const int decodedWidth = h.heif_image_get_width(image, heif_channel_interleaved);
  const int decodedHeight = h.heif_image_get_height(image, heif_channel_interleaved);
  int stride = 0;
  const uint8_t* plane = h.heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  const int channels = alpha ? 4 : 3;
  // Rows may be padded, so the stride can exceed the pixels' bytes but not fall below: 100 opaque
  // pixels need 300, with alpha 400.
  if (!plane || decodedWidth <= 0 || decodedHeight <= 0 || stride < decodedWidth * channels) {
    throw PictureError(std::string("corrupt ") + kind + ": the decoder gave no picture");
  }
  Picture picture = AllocatePicture(decodedWidth, decodedHeight);
  const size_t rowPixels = static_cast<size_t>(decodedWidth);
  std::vector<unsigned char> bgra(alpha ? rowPixels * 4 : 0);
  for (int y = 0; y < decodedHeight; ++y) {
    const uint8_t* in = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
    // Picture keeps the bottom row first and without padding: of 4 rows, y = 0 goes to row 3.
    unsigned char* out = picture.bgr.data() + static_cast<size_t>(decodedHeight - 1 - y) * rowPixels * 3;
    if (alpha) {
      for (size_t x = 0; x < rowPixels; ++x) {
        bgra[4 * x] = in[4 * x + 2];
        bgra[4 * x + 1] = in[4 * x + 1];
        bgra[4 * x + 2] = in[4 * x];
        bgra[4 * x + 3] = in[4 * x + 3];
      }
      BlendOntoBackground(bgra.data(), rowPixels, background, out);
    } else {
      for (size_t x = 0; x < rowPixels; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    }
  }
  return picture;
}

}  // namespace dravik::show
