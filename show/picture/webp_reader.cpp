/*
 * Decodes a WebP held in memory into a bottom-up B,G,R picture. ReadWebp reads the features first,
 * since they give the size to allocate and tell an animation, which goes to ReadFirstFrame, from a
 * still picture. Opaque stills are decoded straight into the picture; those with alpha pass
 * through a four-byte buffer and are then blended onto the background.
 */
#include "webp_reader.h"

#include <memory>
#include <string>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

namespace dravik::show {
namespace {

[[noreturn]] void Fail(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      throw PictureMemoryError("not enough memory to decode the WebP");
    case VP8_STATUS_NOT_ENOUGH_DATA:
      throw PictureError("truncated WebP: the file ends before the picture does");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      throw PictureError("this kind of WebP cannot be read");
    default:
      throw PictureError("corrupt WebP: the picture data cannot be decoded");
  }
}

// The first frame of an animation, composed on its canvas.
Picture ReadFirstFrame(const unsigned char* data, size_t size, unsigned background) {
  // The options must be initialised before a field is set, as the call fills in the defaults.
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) throw PictureError("this kind of WebP cannot be read");
  options.color_mode = MODE_BGRA;
  const WebPData input{data, size};
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&input, &options),
                                                                       WebPAnimDecoderDelete);
  if (!decoder) throw PictureError("corrupt WebP: the animation cannot be decoded");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) throw PictureError("corrupt WebP: no animation header");
  Picture picture = AllocatePicture(info.canvas_width, info.canvas_height);
  uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp)) {
    throw PictureError("corrupt WebP: the first frame cannot be decoded");
  }
  const size_t width = info.canvas_width, height = info.canvas_height;
  // The frame belongs to the decoder and is top row first, so it is blended row by row into
  // flipped positions while the decoder is still alive.
  for (size_t row = 0; row < height; ++row) {
    BlendOntoBackground(frame + row * width * 4, width, background,
                        picture.bgr.data() + (height - 1 - row) * width * 3);
  }
  return picture;
}

}  // namespace

Picture ReadWebp(const unsigned char* data, size_t size, unsigned background) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) throw PictureError("this kind of WebP cannot be read");
  const VP8StatusCode status = WebPGetFeatures(data, size, &config.input);
  if (status != VP8_STATUS_OK) Fail(status);
  if (config.input.has_animation) return ReadFirstFrame(data, size, background);

  const int width = config.input.width, height = config.input.height;
  Picture picture = AllocatePicture(width, height);
  const bool alpha = config.input.has_alpha != 0;
  std::vector<unsigned char> withAlpha;
  if (alpha) withAlpha.resize(size_t{static_cast<size_t>(width)} * height * 4);
  config.options.flip = 1;  // bottom row first
  config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
  // The decoder writes into the buffer given here instead of allocating one, so WebPFreeDecBuffer
  // leaves that memory alone.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = alpha ? withAlpha.data() : picture.bgr.data();
  // Rows are packed without padding: a width of 5 gives 15 bytes, or 20 with alpha.
  // BlendOntoBackground can therefore take the whole buffer as one run of pixels.
  config.output.u.RGBA.stride = width * (alpha ? 4 : 3);
  config.output.u.RGBA.size = alpha ? withAlpha.size() : picture.bgr.size();
  const VP8StatusCode decoded = WebPDecode(data, size, &config);
  // Comes before the status check, so that it also runs when decoding failed and Fail throws.
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK) Fail(decoded);
  if (alpha) BlendOntoBackground(withAlpha.data(), withAlpha.size() / 4, background, picture.bgr.data());
  return picture;
}

}  // namespace dravik::show
