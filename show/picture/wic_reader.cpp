/*
 * Decodes the first frame of a picture through the Windows Imaging Component into bottom-up B,G,R
 * rows. ReadWithWic asks the caller's wanted function, if there is one, what size is needed, and
 * ScaleDenominator picks how far the frame may shrink. ReadReduced then tries the decoder's own
 * scaling; failing that, the frame, through a scaler when shrunk, is converted to BGRA and blended
 * onto the background in bands. Each thread has its own COM session and factory, and failed calls
 * become exceptions in Check.
 */
#include "wic_reader.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include <wincodec.h>  // after windows.h, whose types it uses

#include "../com.h"

namespace dravik::show {
namespace {

// The decoder's own reduced decoding (a JPEG's DCT scaling). MinGW-w64's
// wincodec.h does not declare it.
struct IWICBitmapSourceTransform : IUnknown {
  // COM calls go by position in the method table, so the order and signatures of these four
  // methods must stay as they are.
  virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height,
                                               WICPixelFormatGUID* format,
                                               WICBitmapTransformOptions transform, UINT stride,
                                               UINT bufferSize, BYTE* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform,
                                                         BOOL* supported) = 0;
};
const IID kIidSourceTransform = {
    0x3B16811B, 0x6A43, 0x4EC9, {0xB7, 0x13, 0x3D, 0x5A, 0x0C, 0x13, 0xB9, 0x40}};

// Pixels are fetched this many rows at a time, which keeps the temporary buffer small however high
// the picture is.
constexpr UINT kBandRows = 64;
constexpr HRESULT kUnknownImageFormat = static_cast<HRESULT>(0x88982F07);
constexpr HRESULT kComponentNotFound = static_cast<HRESULT>(0x88982F50);

void Check(HRESULT result, const char* kind, const char* step) {
  if (SUCCEEDED(result)) return;
  if (result == E_OUTOFMEMORY) throw PictureMemoryError("not enough memory to decode the picture");
  // These two codes mean that Windows found no codec, not that the file is damaged, so the message
  // names what to install where that is known.
  if (result == kUnknownImageFormat || result == kComponentNotFound) {
    const std::string name = kind;
    if (name == "HEIC") {
      throw PictureError(
          "this system has no HEIC decoder: Windows reads HEIC with its HEIF and HEVC Video "
          "Extensions installed");
    }
    if (name == "AVIF") {
      throw PictureError(
          "this system has no AVIF decoder: Windows reads AVIF with its AV1 Video Extension "
          "installed");
    }
    throw PictureError("this system has no decoder for this kind of " + name);
  }
  char text[120];
  std::snprintf(text, sizeof text, "corrupt %s: %s failed (error 0x%08lX)", kind, step,
                static_cast<unsigned long>(result));
  throw PictureError(text);
}

// The largest of 8, 4 and 2 that still gives the size needed, or 1.
UINT ScaleDenominator(UINT width, UINT height, Size need) {
  // Sizes are rounded up, and both sides must reach the need. For 4000 x 3000 with 900 x 600
  // needed, 8 gives 500 x 375, which is too small, and 4 gives 1000 x 750, so the answer is 4.
  for (UINT denominator : {8u, 4u, 2u}) {
    if ((width + denominator - 1) / denominator >= static_cast<UINT>(need.width) &&
        (height + denominator - 1) / denominator >= static_cast<UINT>(need.height)) {
      return denominator;
    }
  }
  return 1;
}

// Bottom-up row `row` (counted from the top) of a picture `height` rows high.
unsigned char* RowFromTop(Picture& picture, UINT row) {
  // Rows are packed at three bytes a pixel. In a picture 100 high and 10 wide, row 0 starts at
  // byte 99 * 30 = 2970. The row must be below the height, or the subtraction wraps.
  return picture.bgr.data() + (size_t{static_cast<UINT>(picture.height)} - 1 - row) * picture.width * 3;
}

// Through the decoder's reduced decoding, when it has one for this size.
bool ReadReduced(IWICBitmapFrameDecode& frame, UINT width, UINT height, Size need, const char* kind,
                 Picture& picture) {
  Com<IWICBitmapSourceTransform> transform;
  if (FAILED(frame.QueryInterface(kIidSourceTransform, reinterpret_cast<void**>(transform.Out()))))
    return false;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // GetClosestSize replaces the requested size with one the decoder can produce, which may be too
  // small for the need. Only plain 24-bit BGR is accepted, because the rows below are copied
  // without blending. Up to here a refusal returns false with the picture untouched, so the caller
  // can still use the scaler; later failures throw.
  if (FAILED(transform->GetClosestSize(&width, &height)) || width < static_cast<UINT>(need.width) ||
      height < static_cast<UINT>(need.height) || FAILED(transform->GetClosestPixelFormat(&format)) ||
      !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    return false;
  }
  picture = AllocatePicture(width, height);
  const UINT stride = width * 3;
  std::vector<BYTE> band(size_t{stride} * std::min(kBandRows, height));
  for (UINT top = 0; top < height; top += kBandRows) {
    const UINT rows = std::min(kBandRows, height - top);
    const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(rows)};
    // The rectangle is in the coordinates of the reduced picture, not of the full frame.
    Check(transform->CopyPixels(&rect, width, height, &format, WICBitmapTransformRotate0, stride,
                                stride * rows, band.data()),
          kind, "decoding the pixels");
    for (UINT row = 0; row < rows; ++row) {
      std::copy_n(band.data() + size_t{row} * stride, stride, RowFromTop(picture, top + row));
    }
  }
  return true;
}

// COM and a factory for each thread that reads pictures; the factory is
// released before COM ends.
class ThreadImaging {
 public:
  ThreadImaging() {
    // Without a usable COM session the factory stays null, which Factory() reports as an error.
    if (session_.Usable()) {
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                       reinterpret_cast<void**>(factory_.Out()));
    }
  }
  IWICImagingFactory* Factory() const { return factory_.Get(); }

 private:
  // Members are destroyed in reverse order, so the session must stay declared before the factory.
  ComSession session_;
  Com<IWICImagingFactory> factory_;
};

IWICImagingFactory& Factory() {
  // Built on the thread's first call and kept until the thread ends. A failed creation is not
  // retried: later calls on that thread throw again.
  thread_local ThreadImaging imaging;
  if (!imaging.Factory()) throw PictureError("the Windows Imaging Component is not available");
  return *imaging.Factory();
}

}  // namespace

Picture ReadWithWic(const unsigned char* data, size_t size, const char* kind, unsigned background,
                    const WantedSize& wanted) {
  // The stream takes its length as a 32-bit DWORD, so a larger size would be cut short by the cast
  // below.
  if (size > MAXDWORD) throw PictureError("the file is too large");
  IWICImagingFactory& wic = Factory();
  Com<IWICStream> stream;
  Check(wic.CreateStream(stream.Out()), kind, "opening the stream");
  // The stream reads the caller's bytes in place, so data must stay valid until the last pixels
  // are copied.
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size)), kind, "reading");
  Com<IWICBitmapDecoder> decoder;
  Check(wic.CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out()),
        kind, "decoding");
  Com<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, frame.Out()), kind, "decoding the first frame");
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height), kind, "reading the size");

  // A picture far larger than the fit needs is decoded reduced, by the
  // decoder itself when it can, else through WIC's scaler, which keeps only
  // the reduced picture here.
  const Size need = wanted ? wanted({static_cast<int>(width), static_cast<int>(height)})
                           : Size{static_cast<int>(width), static_cast<int>(height)};
  const UINT denominator = ScaleDenominator(width, height, need);
  // A plain pointer that owns nothing: frame or scaler keeps the object alive, which is why scaler
  // is declared outside the block below.
  IWICBitmapSource* source = frame.Get();
  Com<IWICBitmapScaler> scaler;
  if (denominator > 1) {
    // Rounds up just as ScaleDenominator does, so the size it approved is the one requested: 4001
    // by 4 gives 1001.
    const UINT reducedWidth = (width + denominator - 1) / denominator;
    const UINT reducedHeight = (height + denominator - 1) / denominator;
    Picture reduced;
    if (ReadReduced(*frame.Get(), reducedWidth, reducedHeight, need, kind, reduced)) return reduced;
    Check(wic.CreateBitmapScaler(scaler.Out()), kind, "scaling");
    Check(scaler->Initialize(frame.Get(), reducedWidth, reducedHeight, WICBitmapInterpolationModeFant), kind,
          "scaling");
    source = scaler.Get();
    // From here on the size is the reduced one, for the allocation as well as for the bands.
    width = reducedWidth;
    height = reducedHeight;
  }
  Picture picture = AllocatePicture(width, height);

  // Straight to 24-bit BGR is refused for pictures with alpha (under Wine at
  // least): go through 32-bit BGRA and blend here.
  Com<IWICFormatConverter> converter;
  Check(wic.CreateFormatConverter(converter.Out()), kind, "converting");
  Check(converter->Initialize(source, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom),
        kind, "converting to 32-bit BGRA");

  const UINT stride = width * 4;
  std::vector<BYTE> band(size_t{stride} * std::min(kBandRows, height));
  for (UINT top = 0; top < height; top += kBandRows) {
    // The last band may be shorter: a height of 150 is read as 64, 64 and 22 rows.
    const UINT rows = std::min(kBandRows, height - top);
    const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(rows)};
    Check(converter->CopyPixels(&rect, stride, stride * rows, band.data()), kind, "decoding the pixels");
    for (UINT row = 0; row < rows; ++row) {
      BlendOntoBackground(band.data() + size_t{row} * stride, width, background,
                          RowFromTop(picture, top + row));
    }
  }
  return picture;
}

}  // namespace dravik::show
