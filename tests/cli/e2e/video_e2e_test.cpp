// Finished videos through FFmpeg's libraries, checked with ffprobe and
// ffmpeg (skipped without them).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "fixtures.h"
#include "program.h"
#include "tools.h"

namespace e2e {
namespace {

const testpic::Rgb kWhite{255, 255, 255};
const testpic::Rgb kBlue{0, 0, 255};

// A picture with detail in every plane.
std::string Ramp() {
  return Saved("ramp.bmp", testpic::BmpFile(123, 77, 24, false, [](int x, int y) {
                 return testpic::Rgb{static_cast<unsigned char>(x * 2 + y), static_cast<unsigned char>(x * y),
                                     static_cast<unsigned char>(y * 3)};
               }));
}

// 20 frames at 25 frames per second, 160 x 120.
const std::vector<std::string> kShow = {"-q", "--fps", "25", "--size", "160x120", "-d", "0.4"};

std::vector<std::string> Args(std::vector<std::string> options, const std::vector<std::string>& pictures) {
  std::vector<std::string> args = kShow;
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), pictures.begin(), pictures.end());
  return args;
}

// The names in the folder of path that start with prefix.
std::vector<std::string> Leftovers(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.find_last_of('/'));
}

bool HaveFfmpeg() {
  return HaveTool("ffprobe") && HaveTool("ffmpeg");
}

TEST(VideoE2E, EachContainerAndCodecHoldsTheShowFrameForFrame) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string ramp = Ramp();
  const std::string plain = PlainBmp("blue.bmp", 64, 48, kBlue);
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* codec;
  };
  const Case cases[] = {
      {"show.mp4", {"--quality", "10"}, "h264"},
      {"show.mkv", {"--codec", "h265", "--quality", "10"}, "hevc"},
      {"show.webm", {"--quality", "10"}, "vp9"},
      {"show.mov", {"--quality", "10", "--preset", "veryfast"}, "h264"},
      {"show.mpg", {"--quality", "2"}, "mpeg2video"},
      {"av1.mkv", {"--codec", "av1", "--quality", "10", "--preset", "12"}, "av1"},
  };
  // Still pictures, and the same pictures moving and blending.
  for (const std::vector<std::string>& motion :
       {std::vector<std::string>{}, std::vector<std::string>{"--motion", "zoom-in", "--crossfade", "0.2"}}) {
    const std::string reference = TempPath("reference.y4m");
    std::vector<std::string> options = motion;
    options.insert(options.end(), {"-o", reference});
    ASSERT_EQ(RunProgram(Args(options, {ramp, plain})).status, 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (motion.empty() ? "" : " with motion"));
      const std::string video = TempPath(c.name);
      options = motion;
      options.insert(options.end(), c.options.begin(), c.options.end());
      options.insert(options.end(), {"-o", video});
      const Finished finished = RunProgram(Args(options, {ramp, plain}));
      ASSERT_EQ(finished.status, 0) << finished.errors;
      EXPECT_TRUE(finished.errors.empty()) << finished.errors;
      const auto stream = Probe(video, "v",
                                "codec_name,nb_read_frames,width,height,pix_fmt,color_range,color_space,"
                                "color_primaries,color_transfer");
      EXPECT_EQ(stream.at("codec_name"), c.codec);
      EXPECT_EQ(stream.at("nb_read_frames"), "20");
      EXPECT_EQ(stream.at("width"), "160");
      EXPECT_EQ(stream.at("pix_fmt"), "yuv420p");
      EXPECT_EQ(stream.at("color_range"), "tv");
      EXPECT_EQ(stream.at("color_space"), "smpte170m");
      if (std::string(c.codec) != "mpeg2video") {
        // A program stream's duration is only estimated by ffprobe.
        EXPECT_NEAR(std::stod(Probe(video, "format", "duration").at("duration")), 0.8, 0.001);
      }
      EXPECT_GE(Psnr(video, reference), 40.0);
      EXPECT_TRUE(Leftovers(FolderOf(video), "." + std::string(c.name)).empty());
    }
  }
}

TEST(VideoE2E, OptionsThatCannotBeUsedAreRefusedBeforeAnythingIsWritten) {
  const std::string picture = PlainBmp("white.bmp", 64, 48, kWhite);
  const std::string missing = TempPath("no-such-song.mp3");
  const std::string notMusic = Saved("not-music.mp3", std::vector<unsigned char>(300, 'x'));
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* words;
  };
  const Case cases[] = {
      {"refused.webm", {"--codec", "h264"}, "cannot hold"},
      {"refused.mp4", {"--codec", "divx"}, "give h264"},
      {"refused.mp4", {"--audio", missing}, "no-such-song.mp3"},
      {"refused.mp4", {"--audio", notMusic}, "not-music.mp3"},
      {"refused.mp4", {"--quality", "60"}, "0 (best) to 51"},
      {"refused.mp4", {"--quality", "20", "--bitrate", "2M"}, "not both"},
      {"refused.mp4", {"--preset", "turbo"}, "veryfast"},
      {"refused.mpg", {"--preset", "fast"}, "no presets"},
      {"refused.webm", {"--preset", "9"}, "-8 (slowest) to 8"},
      {"refused.y4m", {"--codec", "h264"}, "finished video"},
      {"refused.mp4", {"--raw"}, "--raw"},
      {"refused.mp4", {"--fit-to-audio"}, "--audio"},
      {"refused.mpg", {"--dvd", "pal", "--size", "640x480"}, "720x576"},
      {"refused.mpg", {"--dvd", "ntsc", "--aspect", "2:1"}, "16:9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (" " + c.options.front()));
    const std::string video = TempPath(c.name);
    // An earlier file of that name is kept as it was.
    testpic::WriteFile(video, {'k', 'e', 'e', 'p'});
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", video, picture});
    const Finished finished = RunProgram(args);
    EXPECT_EQ(finished.status, 2);
    EXPECT_NE(finished.errors.find(c.words), std::string::npos) << finished.errors;
    EXPECT_EQ(ReadText(video), "keep");
    EXPECT_TRUE(Leftovers(FolderOf(video), "." + std::string(c.name)).empty());
  }
}

TEST(VideoE2E, CtrlCFinishesAFileThatPlaysUpToTheCancel) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string picture = Ramp();
  const std::string video = TempPath("cancelled.mkv");
  // 30000 frames, far longer than the test waits.
  Running running(
      {"-q", "--fps", "25", "--size", "64x48", "-d", "1200", "--motion", "zoom-in", "-o", video, picture},
      {});
  // Until the temporary file beside the video holds frames.
  const std::string folder = FolderOf(video);
  for (int i = 0; i < 500; ++i) {
    const auto parts = Leftovers(folder, ".cancelled.mkv");
    if (!parts.empty() && FileSize(folder + "/" + parts.front()) > 20000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  running.Interrupt();
  const Finished finished = running.Wait();
  ASSERT_TRUE(finished.exited);
  EXPECT_EQ(finished.status, 130) << finished.errors;
  EXPECT_NE(finished.errors.find("cancelled: "), std::string::npos) << finished.errors;
  const int frames = std::stoi(Probe(video, "v", "nb_read_frames").at("nb_read_frames"));
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 30000);
  EXPECT_NE(finished.errors.find(std::to_string(frames) + " whole frames"), std::string::npos)
      << finished.errors;
  EXPECT_TRUE(Leftovers(folder, ".cancelled.mkv").empty());
}

TEST(VideoE2E, AFullDiskSaysSoAndLeavesNoVideo) {
  const std::string picture = Ramp();
  const std::string video = TempPath("full.mp4");
  // A file size limit stands in for a full disk: writes past it fail.
  const std::string script = TempPath("full.sh");
  testpic::WriteFile(script, [&] {
    const std::string text = "trap '' XFSZ\nulimit -f 16\n'" DRAVIK_PROGRAM
                             "' -q --fps 25 --size 160x120 -d 10 --motion zoom-in --quality 0 -o '" +
                             video + "' '" + picture + "' 2>&1\necho status=$?\n";
    return std::vector<unsigned char>(text.begin(), text.end());
  }());
  const std::string out = Shell("sh '" + script + "'");
  EXPECT_NE(out.find("status=1"), std::string::npos) << out;
  EXPECT_NE(out.find("File too large"), std::string::npos) << out;
  EXPECT_NE(out.find("was not made"), std::string::npos) << out;
  EXPECT_FALSE(FileExists(video));
  EXPECT_TRUE(Leftovers(FolderOf(video), ".full.mp4").empty());
}

}  // namespace
}  // namespace e2e
