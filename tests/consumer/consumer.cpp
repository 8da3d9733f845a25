// Writes a three-frame stream through an installed Dravik and checks it:
// the header, the size, and the luma of the background and of the picture.
#include <Dravik.h>
#ifdef CONSUMER_WITH_TESSALINE
#  include <tessaline/tessaline.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const int kFrameWidth = 64;
const int kFrameHeight = 48;
const int kPictureWidth = 32;
const int kPictureHeight = 16;
const int kFrames = 3;

int Fail(const char* what) {
  std::fprintf(stderr, "consumer: %s\n", what);
  return 1;
}

// Both branches leave 255 in each byte of the picture; the Tessaline one also proves that library
// links and runs. Rows are packed, 32 * 3 = 96 bytes each, so the vector must hold 96 * 16 = 1536
// bytes.
bool FillWhite(std::vector<unsigned char>& picture) {
#ifdef CONSUMER_WITH_TESSALINE
  const uint8_t white[3] = {255, 255, 255};
  TessalineSize roi = {kPictureWidth, kPictureHeight};
  return velmora_ippiSet_8u_C3R(white, picture.data(), kPictureWidth * 3, roi) == TESSALINE_OK;
#else
  std::memset(picture.data(), 255, picture.size());
  return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: consumer OUTPUT");
  std::vector<unsigned char> picture(kPictureWidth * kPictureHeight * 3);
  if (!FillWhite(picture)) return Fail("could not fill the picture");

  // CREATE_ALWAYS empties an earlier output, which the exact size check below relies on. Share
  // mode 0 keeps the file from being opened again until this handle is closed, so the writer has
  // to be finished before fopen.
  HANDLE out = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return Fail("could not create the output");
  {
    CDravik writer;
    if (!writer.InitYUV(out, kFrameWidth, kFrameHeight, 25.0, 0x00000000u, 0, 0))
      return Fail("InitYUV failed");
    if (!writer.AppendFrame(picture.data(), kPictureWidth, kPictureHeight, kFrames, nullptr))
      return Fail("AppendFrame failed");
    writer.CloseFile();
  }

  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) return Fail("could not read the output back");
  std::vector<unsigned char> stream;
  unsigned char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
    stream.insert(stream.end(), chunk, chunk + n);
  std::fclose(in);

  // The text stops at a space, so the tags after the rate are not compared. sizeof counts the
  // closing zero, hence the - 1 in memcmp. The rate 25.0 is expected as 25000:1000.
  const char header[] = "YUV4MPEG2 W64 H48 F25000:1000 ";
  if (stream.size() < sizeof header || std::memcmp(stream.data(), header, sizeof header - 1) != 0)
    return Fail("the stream does not start with the expected header");
  // Without a newline, find gives the end and headerEnd becomes size + 1, so the size check below
  // fails before any frame is read.
  const size_t headerEnd =
      static_cast<size_t>(std::find(stream.begin(), stream.end(), '\n') - stream.begin()) + 1;
  // One luma byte per pixel plus two quarter-size chroma planes: 3072 + 2 * 768 = 4608 bytes. With
  // the 6-byte marker a record takes 4614, and three take 13842.
  const size_t frameBytes = kFrameWidth * kFrameHeight * 3 / 2;
  if (stream.size() != headerEnd + kFrames * (6 + frameBytes)) return Fail("the stream has the wrong size");
  for (int frame = 0; frame < kFrames; ++frame) {
    const unsigned char* record = &stream[headerEnd + frame * (6 + frameBytes)];
    if (std::memcmp(record, "FRAME\n", 6) != 0) return Fail("a frame marker is missing");
    const unsigned char* luma = record + 6;
    // Luma 16 is black and 235 white in studio range. The first sample is the frame's corner,
    // which the smaller picture must leave uncovered; the second, at 24 * 64 + 32 = 1568, is the
    // middle, which it must cover.
    if (luma[0] != 16) return Fail("the background is not black");
    if (luma[(kFrameHeight / 2) * kFrameWidth + kFrameWidth / 2] != 235)
      return Fail("the picture is not white");
  }
  std::printf("consumer: %d frames of %dx%d written and checked\n", kFrames, kFrameWidth, kFrameHeight);
  return 0;
}
