#include "wic_reader.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include <wincodec.h>  // after windows.h, whose types it uses

namespace dravik::show {
namespace {

// Owns one COM interface pointer.
template <class T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (pointer_) pointer_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** Out() { return &pointer_; }
  T* Get() const { return pointer_; }
  T* operator->() const { return pointer_; }

 private:
  T* pointer_ = nullptr;
};

constexpr UINT kBandRows = 64;

void Check(HRESULT result, const char* kind, const char* step) {
  if (SUCCEEDED(result)) return;
  char text[120];
  std::snprintf(text, sizeof text, "corrupt %s: %s failed (error 0x%08lX)", kind, step,
                static_cast<unsigned long>(result));
  throw PictureError(text);
}

// COM on the calling thread, for the life of the object.
class ComSession {
 public:
  ComSession() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComSession() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  // Also usable when the thread had joined COM in another mode.
  bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// COM and a factory for each thread that reads pictures; the factory is
// released before COM ends.
class ThreadImaging {
 public:
  ThreadImaging() {
    if (session_.Usable()) {
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                       reinterpret_cast<void**>(factory_.Out()));
    }
  }
  IWICImagingFactory* Factory() const { return factory_.Get(); }

 private:
  ComSession session_;
  Com<IWICImagingFactory> factory_;
};

IWICImagingFactory& Factory() {
  thread_local ThreadImaging imaging;
  if (!imaging.Factory()) throw PictureError("the Windows Imaging Component is not available");
  return *imaging.Factory();
}

// Blends one 8-bit channel onto the background.
unsigned char Over(unsigned value, unsigned alpha, unsigned background) {
  return static_cast<unsigned char>((value * alpha + background * (255 - alpha) + 127) / 255);
}

}  // namespace

Picture ReadWithWic(const unsigned char* data, size_t size, const char* kind, unsigned background) {
  if (size > MAXDWORD) throw PictureError("the file is too large");
  IWICImagingFactory& wic = Factory();
  Com<IWICStream> stream;
  Check(wic.CreateStream(stream.Out()), kind, "opening the stream");
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size)), kind, "reading");
  Com<IWICBitmapDecoder> decoder;
  Check(wic.CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out()),
        kind, "decoding");
  Com<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, frame.Out()), kind, "decoding the first frame");
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height), kind, "reading the size");
  Picture picture = AllocatePicture(width, height);

  // Straight to 24-bit BGR is refused for pictures with alpha (under Wine at
  // least): go through 32-bit BGRA and blend here.
  Com<IWICFormatConverter> converter;
  Check(wic.CreateFormatConverter(converter.Out()), kind, "converting");
  Check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                              0.0, WICBitmapPaletteTypeCustom),
        kind, "converting to 32-bit BGRA");

  const unsigned blue = (background >> 16) & 0xFF, green = (background >> 8) & 0xFF, red = background & 0xFF;
  const UINT stride = width * 4;
  std::vector<BYTE> band(size_t{stride} * std::min(kBandRows, height));
  for (UINT top = 0; top < height; top += kBandRows) {
    const UINT rows = std::min(kBandRows, height - top);
    const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(rows)};
    Check(converter->CopyPixels(&rect, stride, stride * rows, band.data()), kind, "decoding the pixels");
    for (UINT row = 0; row < rows; ++row) {
      const BYTE* in = band.data() + size_t{row} * stride;
      // Row top + row from the top is row height - 1 - (top + row) from the bottom.
      unsigned char* out = picture.bgr.data() + (size_t{height} - 1 - top - row) * width * 3;
      for (UINT x = 0; x < width; ++x, in += 4, out += 3) {
        out[0] = Over(in[0], in[3], blue);
        out[1] = Over(in[1], in[3], green);
        out[2] = Over(in[2], in[3], red);
      }
    }
  }
  return picture;
}

}  // namespace dravik::show
