// Written streams decoded by ffmpeg: frame count, size and colours.
#ifndef _WIN32
#  include <gtest/gtest.h>

#  include <unistd.h>
#  include <cstdio>
#  include <cstdlib>
#  include <string>
#  include <vector>

#  include "Dravik.h"
#  include "support/temp_dir.h"
#  include "writer_test_util.h"

namespace dravik::test {
namespace {

// Runs the writer's output through a real decoder and compares a few pixels of every frame with
// the colours that went in. For each case a writer is opened, the same stills are appended, and
// ffmpeg turns the stream into rgb24 in a temporary file that the test reads back whole. The
// stream reaches ffmpeg through a pipe, or as a finished file for CreateYUVFile, so the two paths
// close things in a different order. Pictures go in bottom row first as blue, green, red and come
// out top row first as red, green, blue.
struct Rgb {
  int r, g, b;
};

// What goes into the stream: a picture of four coloured quarters, or a solid
// picture half the frame's size centred on the background.
struct Still {
  Rgb quarters[4];  // top left, top right, bottom left, bottom right
  bool centred;
  int repeat;
};

const unsigned int kBackground = 0x00305070u;  // red 0x70, green 0x50, blue 0x30
const Rgb kBackgroundRgb{0x70, 0x50, 0x30};

// The repeats add up to 2 + 1 + 3 = 6 decoded frames per case. The centred still has four equal
// quarters because only its middle is checked.
const Still kStills[] = {
    {{{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {180, 180, 60}}, false, 2},
    {{{60, 170, 200}, {60, 170, 200}, {60, 170, 200}, {60, 170, 200}}, true, 1},
    {{{230, 230, 230}, {30, 30, 30}, {150, 60, 150}, {90, 140, 40}}, false, 3},
};

std::vector<uint8_t> PictureOf(const Still& still, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (int row = 0; row < height; ++row) {
    // Row 0 is the bottom of the picture. With height 480, row 479 gives 0 < 240 and is in the top
    // half, while row 239 gives 240 and is in the bottom half.
    const bool top = height - 1 - row < height / 2;
    for (int x = 0; x < width; ++x) {
      const Rgb& c = still.quarters[(top ? 0 : 2) + (x < width / 2 ? 0 : 1)];
      uint8_t* pixel = &pixels[(static_cast<size_t>(row) * width + x) * 3];
      pixel[0] = static_cast<uint8_t>(c.b);
      pixel[1] = static_cast<uint8_t>(c.g);
      pixel[2] = static_cast<uint8_t>(c.r);
    }
  }
  return pixels;
}

enum class Opening {
  kProgressiveNtsc,
  kInterlacedPal,
  kRawPal,
  kCreatedFile
};

struct ReadbackCase {
  const char* name;
  Opening opening;
  int width, height;
  const char* input;  // ffmpeg's options for the stream it reads
};

const ReadbackCase kCases[] = {
    {"framed 720 x 480 progressive", Opening::kProgressiveNtsc, 720, 480, "-f yuv4mpegpipe"},
    {"framed 720 x 576 interlaced", Opening::kInterlacedPal, 720, 576, "-f yuv4mpegpipe"},
    {"raw 720 x 576", Opening::kRawPal, 720, 576,
     "-f rawvideo -pix_fmt yuv420p -video_size 720x576 -framerate 25"},
    // A width that is not a multiple of 4, as CreateYUVFile keeps it.
    {"file 718 x 480", Opening::kCreatedFile, 718, 480, "-f yuv4mpegpipe"},
};

int Open(CDravik& writer, const ReadbackCase& c, HANDLE output, const std::string& path) {
  switch (c.opening) {
    case Opening::kProgressiveNtsc:
      return writer.InitYUV(output, c.width, c.height, 0, kBackground, 0);
    case Opening::kInterlacedPal:
    case Opening::kRawPal:
      // Both cases make the same call; the raw one differs by the 0 its writer was constructed
      // with, which leaves out the headers.
      return writer.InitYUV(output, c.width, c.height, 1, kBackground, 1, 0);
    case Opening::kCreatedFile:
      // A refused InitYUV still sets the background.
      writer.InitYUV(nullptr, c.width, c.height, 0, kBackground, 0);
      return writer.CreateYUVFile(path.c_str(), c.width, c.height);
  }
  return 0;
}

bool WriteStills(CDravik& writer, const ReadbackCase& c) {
  bool written = true;
  for (const Still& still : kStills) {
    const int width = still.centred ? c.width / 2 : c.width;
    const int height = still.centred ? c.height / 2 : c.height;
    const auto picture = PictureOf(still, width, height);
    // After one failure the && skips the remaining appends, so a broken pipe is not written to
    // again.
    written = written && writer.AppendFrame(picture.data(), width, height, still.repeat, nullptr) == 1;
  }
  return written;
}

// Writes every still into an ffmpeg that decodes the stream to rgb24 frames
// in `decoded`: through a pipe, or from the file that CreateYUVFile made.
bool WriteThroughFfmpeg(const ReadbackCase& c, const TempDir& dir, const std::string& decoded) {
  const bool byPath = c.opening == Opening::kCreatedFile;
  const std::string stream = dir.File("stream.y4m");
  const std::string command = std::string("ffmpeg -nostdin -v error -y ") + c.input + " -i " +
                              (byPath ? "'" + stream + "'" : std::string("-")) +
                              " -f rawvideo -pix_fmt rgb24 '" + decoded + "'";
  CDravik writer(c.opening == Opening::kRawPal ? 0 : 1);
  if (byPath) {
    bool written = Open(writer, c, nullptr, stream) == 1 && WriteStills(writer, c);
    writer.CloseFile();
    // The file has to be closed before ffmpeg opens it, and a failed write skips the decoder
    // altogether.
    return written && std::system(command.c_str()) == 0;
  }
  FILE* ffmpeg = popen(command.c_str(), "w");
  if (ffmpeg == nullptr) return false;
  // CloseFile closes the handle it was given and pclose closes the descriptor inside the FILE, so
  // the writer gets a duplicate; sharing one descriptor would close it twice.
  bool written =
      Open(writer, c, DravikHandleFromFd(dup(fileno(ffmpeg))), stream) == 1 && WriteStills(writer, c);
  // Must come before pclose: ffmpeg sees the end of its input only when both descriptors are
  // closed, and pclose waits for it to exit.
  writer.CloseFile();
  // pclose stands first so that the child is waited for even when writing failed.
  return pclose(ffmpeg) == 0 && written;
}

TEST(FfmpegReadback, DecodedFramesMatchThePictures) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  for (const ReadbackCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string decoded = dir.File("decoded.rgb");
    ASSERT_TRUE(WriteThroughFfmpeg(c, dir, decoded));
    const auto rgb = ReadFileBytes(decoded);
    const size_t frameBytes = static_cast<size_t>(c.width) * c.height * 3;
    size_t expectedFrames = 0;
    for (const Still& still : kStills) expectedFrames += still.repeat;
    // Fatal on purpose, as the loop below indexes rgb by frame. At 720 x 480 a frame is 1036800
    // bytes and six make 6220800.
    ASSERT_EQ(rgb.size(), expectedFrames * frameBytes);

    size_t frame = 0;
    for (const Still& still : kStills) {
      for (int copy = 0; copy < still.repeat; ++copy, ++frame) {
        const uint8_t* pixels = &rgb[frame * frameBytes];
        auto expectAt = [&](int x, int y, const Rgb& want) {
          const uint8_t* got = pixels + (static_cast<size_t>(y) * c.width + x) * 3;
          EXPECT_NEAR(got[0], want.r, 8) << "frame " << frame << " at " << x << ", " << y;
          EXPECT_NEAR(got[1], want.g, 8) << "frame " << frame << " at " << x << ", " << y;
          EXPECT_NEAR(got[2], want.b, 8) << "frame " << frame << " at " << x << ", " << y;
        };
        // The middle of each quarter, far from the edges where shared chroma samples mix two
        // colours. For width 718, qx is 179 and 3 * qx is 537, on either side of the split at 359.
        const int qx = c.width / 4;
        const int qy = c.height / 4;
        if (still.centred) {
          expectAt(c.width / 2, c.height / 2, still.quarters[0]);
          expectAt(8, 8, kBackgroundRgb);
          expectAt(c.width - 8, c.height - 8, kBackgroundRgb);
        } else {
          expectAt(qx, qy, still.quarters[0]);
          expectAt(3 * qx, qy, still.quarters[1]);
          expectAt(qx, 3 * qy, still.quarters[2]);
          expectAt(3 * qx, 3 * qy, still.quarters[3]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace dravik::test
#endif
