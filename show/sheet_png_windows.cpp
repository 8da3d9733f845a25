/*
 * Encodes a B, G, R picture with the Windows Imaging Component into a stream in global memory,
 * then copies the bytes out. The calls form one chain: factory, stream, encoder, frame, pixels,
 * and the frame's commit before the encoder's. Check turns a failed step into an EncodeError that
 * names it.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include <windows.h>

#include <wincodec.h>  // after windows.h, whose types it uses

#include "com.h"
#include "sheet_png.h"

namespace dravik::show {
namespace {

void Check(HRESULT result, const char* step) {
  if (SUCCEEDED(result)) return;
  if (result == E_OUTOFMEMORY) throw EncodeError("not enough memory to encode the PNG");
  char text[120];
  std::snprintf(text, sizeof text, "cannot encode the PNG: %s failed (error 0x%08lX)", step,
                static_cast<unsigned long>(result));
  throw EncodeError(text);
}

}  // namespace

std::vector<unsigned char> EncodePng(int width, int height, const unsigned char* bgr) {
  // Declared first so that it is destroyed last, after the interface pointers below have gone.
  ComSession com;
  Com<IWICImagingFactory> factory;
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(factory.Out())),
        "starting the imaging component");
  Com<IStream> stream;
  // TRUE ties the memory to the stream, whose last release frees it, so the bytes must be copied
  // while the stream lives.
  Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), "making a stream");
  Com<IWICBitmapEncoder> encoder;
  Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out()), "making the encoder");
  Check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), "starting the encoder");
  Com<IWICBitmapFrameEncode> frame;
  Check(encoder->CreateNewFrame(frame.Out(), nullptr), "making the frame");
  Check(frame->Initialize(nullptr), "starting the frame");
  Check(frame->SetSize(width, height), "setting the size");
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  Check(frame->SetPixelFormat(&format), "setting the pixel format");
  // SetPixelFormat succeeds even when it picks another format and writes its choice back, so the
  // answer is compared; otherwise the rows would be read in the wrong layout.
  if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    throw EncodeError("cannot encode the PNG: the encoder takes no 24-bit pixels");
  }
  const UINT stride = static_cast<UINT>(3 * width);
  Check(frame->WritePixels(height, stride, stride * static_cast<UINT>(height), const_cast<BYTE*>(bgr)),
        "writing the pixels");
  Check(frame->Commit(), "finishing the frame");
  Check(encoder->Commit(), "finishing the file");
  HGLOBAL memory = nullptr;
  Check(GetHGlobalFromStream(stream.Get(), &memory), "reading the stream");
  STATSTG stat{};
  Check(stream->Stat(&stat, STATFLAG_NONAME), "sizing the stream");
  // The size comes from the stream, since the global memory block can be larger than what was
  // written.
  const size_t size = static_cast<size_t>(stat.cbSize.QuadPart);
  std::vector<unsigned char> bytes(size);
  const void* data = GlobalLock(memory);
  if (data == nullptr) throw EncodeError("cannot encode the PNG: the stream's memory cannot be read");
  std::memcpy(bytes.data(), data, size);
  GlobalUnlock(memory);
  return bytes;
}

}  // namespace dravik::show
