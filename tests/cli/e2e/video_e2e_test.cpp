// Finished videos through FFmpeg's libraries, checked with ffprobe and
// ffmpeg (skipped without them).
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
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
  // The casts keep the low eight bits, so the values wrap: at the bottom right corner x * y is 122
  // * 76 = 9272, which becomes 56. The wraps make sharp edges that a poor encode would blur, and
  // the odd size makes the program scale the picture.
  return Saved("ramp.bmp", testpic::BmpFile(123, 77, 24, false, [](int x, int y) {
                 return testpic::Rgb{static_cast<unsigned char>(x * 2 + y), static_cast<unsigned char>(x * y),
                                     static_cast<unsigned char>(y * 3)};
               }));
}

// 20 frames at 25 frames per second, 160 x 120.
const std::vector<std::string> kShow = {"-q", "--fps", "25", "--size", "160x120", "-d", "0.4"};

std::vector<std::string> Args(std::vector<std::string> options, const std::vector<std::string>& pictures) {
  // The caller's options come after the common ones, so a repeated option takes the place of the
  // earlier one: "-d", "1" overrides the 0.4 s of kShow. The pictures go last.
  std::vector<std::string> args = kShow;
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), pictures.begin(), pictures.end());
  return args;
}

// The names in the folder of path that start with prefix.
std::vector<std::string> Leftovers(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, just as one with no matching name does.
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
  // The path needs a '/' in it; without one the whole path comes back.
  return path.substr(0, path.find_last_of('/'));
}

bool HaveFfmpeg() {
  return HaveTool("ffprobe") && HaveTool("ffmpeg");
}

// A mono 16-bit WAV file of `seconds` at 44.1 kHz, each sample wave(t) in -1..1.
std::string Wav(const std::string& name, double seconds, const std::function<double(double)>& wave) {
  constexpr int kRate = 44100;
  // Half a second is 22050 samples, or 44100 bytes of data.
  const int samples = static_cast<int>(std::lround(seconds * kRate));
  std::vector<unsigned char> bytes;
  auto put = [&](uint32_t value, int count) {
    // WAV numbers have the low byte first: 44100, which is 0xAC44, is written as 44 AC 00 00.
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  // Takes exactly four characters, which is why "fmt " has a space at its end.
  auto text = [&](const char* word) { bytes.insert(bytes.end(), word, word + 4); };
  text("RIFF");
  // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8 for
  // the head of the data chunk, 36 in all, and then the samples.
  put(36 + 2 * samples, 4);
  text("WAVE");
  text("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(kRate, 4);
  // Bytes per second, then bytes per sample frame, then bits per sample. These must agree with one
  // channel of two bytes.
  put(2 * kRate, 4);
  put(2, 2);
  put(16, 2);
  text("data");
  put(2 * samples, 4);
  for (int i = 0; i < samples; ++i) {
    // Without the clamp a wave beyond the range would wrap round to the opposite sign.
    const double v = std::max(-1.0, std::min(1.0, wave(static_cast<double>(i) / kRate)));
    // Going through int32_t keeps the two's complement form of negative values: -1.0 becomes
    // -32767 and is stored as 0x8001.
    put(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 32767))) & 0xFFFF, 2);
  }
  return Saved(name, bytes);
}

std::function<double(double)> Tone(double amplitude) {
  // The RMS of a sine is its amplitude divided by the square root of 2. Tone(0.1), Tone(0.5) and
  // Tone(0.6) thus measure about 0.07, 0.35 and 0.42, and the limits in the tests below are set
  // between such values and silence.
  return [amplitude](double t) { return amplitude * std::sin(2 * M_PI * 440 * t); };
}

// The video's sound, mixed to mono at 48 kHz, as ffmpeg decodes it.
std::vector<float> Sound(const std::string& video) {
  const std::string raw =
      Shell("ffmpeg -nostdin -v error -i '" + video + "' -map 0:a -ac 1 -ar 48000 -f f32le -");
  // The bytes are little-endian floats and are copied as they are, so the machine must store
  // floats the same way. An incomplete sample at the end would be dropped.
  std::vector<float> samples(raw.size() / sizeof(float));
  std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
  return samples;
}

// The RMS of the sound from `from` to `to` seconds.
double Rms(const std::vector<float>& sound, double from, double to) {
  const size_t first = static_cast<size_t>(from * 48000);
  // A window that runs past the end of the sound is cut short, and one that lies wholly beyond it
  // gives 0, the same as silence.
  const size_t last = std::min(sound.size(), static_cast<size_t>(to * 48000));
  double sum = 0;
  for (size_t i = first; i < last; ++i) sum += static_cast<double>(sound[i]) * sound[i];
  return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0.0;
}

double Seconds(const std::string& video, const std::string& stream) {
  const auto fields = Probe(video, stream, "duration");
  // Throws when ffprobe gives no duration or prints something that is not a number, which fails
  // the test that asked.
  return std::stod(fields.at("duration"));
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
  // Four of the cases name no codec and so check the default of their container: H.264 for MP4 and
  // MOV, VP9 for WebM and MPEG-2 for MPG.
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
    // The uncompressed stream of the same show is the yardstick. It is made again for each kind of
    // motion, so that the PSNR measures the encoder alone and not the movement.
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
      // Two pictures of 0.4 s at 25 frames per second are 20 frames, with the crossfade as well as
      // without: blending must not shorten the show.
      EXPECT_EQ(stream.at("nb_read_frames"), "20");
      EXPECT_EQ(stream.at("width"), "160");
      EXPECT_EQ(stream.at("pix_fmt"), "yuv420p");
      EXPECT_EQ(stream.at("color_range"), "tv");
      EXPECT_EQ(stream.at("color_space"), "smpte170m");
      if (std::string(c.codec) != "mpeg2video") {
        // A program stream's duration is only estimated by ffprobe.
        EXPECT_NEAR(std::stod(Probe(video, "format", "duration").at("duration")), 0.8, 0.001);
      }
      // 40 dB is a mean squared error of 255 * 255 / 10000, about 6.5, or some 2.5 levels out of
      // 255. Frames in the wrong order or shifted by one would fall below it once the pictures
      // move.
      EXPECT_GE(Psnr(video, reference), 40.0);
      // The program writes to a hidden file beside the video, its name made of a dot and the
      // video's name. Nothing of that kind may remain after a good run.
      EXPECT_TRUE(Leftovers(FolderOf(video), "." + std::string(c.name)).empty());
    }
  }
}

// A pipe cannot be sought in, so the file has to be written from front to back. The test drains
// the pipe into memory while the program runs, then saves the bytes as an ordinary file for
// ffprobe.
TEST(VideoE2E, AVideoNamedPipeIsWrittenIntoNotReplaced) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string ramp = Ramp();
  for (const char* name : {"piped.mp4", "piped.mkv"}) {
    SCOPED_TRACE(name);
    const std::string fifo = TempPath(name);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string copy = TempPath(std::string("copy-") + name);
    // Held open for writing too, so that the reader is let go whatever the
    // program does with the name.
    const int keeper = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(keeper, 0);
    // This open would wait for a writer, but the keeper already counts as one.
    const int in = open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(in, 0);
    std::vector<unsigned char> bytes;
    // The reader must run alongside the program: a pipe holds only a limited amount, and with
    // nobody reading the program would block in the middle of the file.
    std::thread reader([&] {
      unsigned char block[65536];
      ssize_t got;
      while ((got = read(in, block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + got);
    });
    const Finished finished = RunProgram(Args({"-o", fifo}, {ramp}));
    // The order matters. The reader gets its end of file only when the last writer has closed, so
    // a join before this close would wait for ever. The bytes may be used only after the join.
    close(keeper);
    reader.join();
    close(in);
    testpic::WriteFile(copy, bytes);
    ASSERT_EQ(finished.status, 0) << finished.errors;
    struct stat info;
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    // Moving a finished temporary file onto the name would have left a regular file here.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // One picture of 0.4 s is 10 frames.
    EXPECT_EQ(Probe(copy, "v", "nb_read_frames").at("nb_read_frames"), "10");
    EXPECT_TRUE(Leftovers(FolderOf(fifo), "." + std::string(name)).empty());
  }
}

TEST(VideoE2E, MusicIsCutLoopedOrFollowedBySilenceToTheShowsLength) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string picture = PlainBmp("white.bmp", 64, 48, kWhite);
  const std::string longSong = Wav("long.wav", 3.0, Tone(0.5));
  const std::string shortSong = Wav("short.wav", 0.5, Tone(0.5));
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // The short song ends at 0.5 s, so sound in this window can only come from the long song or
    // from looping.
    bool soundLate;  // sound between 1.0 and 1.5 s
  };
  const Case cases[] = {
      {"cut.mp4", {"--audio", longSong}, true},
      {"silence.mp4", {"--audio", shortSong}, false},
      {"looped.mkv", {"--audio", shortSong, "--audio-loop"}, true},
      {"looped.webm", {"--audio", shortSong, "--audio-loop"}, true},
      {"silence.mov", {"--audio", shortSong}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string video = TempPath(c.name);
    std::vector<std::string> options = c.options;
    // No fade, so that the level stays the same up to the end. The -d here replaces the 0.4 s of
    // kShow, and two pictures make a show of 2 s.
    options.insert(options.end(), {"--audio-fade", "0", "-d", "1", "-o", video});
    const Finished finished = RunProgram(Args(options, {picture, picture}));
    ASSERT_EQ(finished.status, 0) << finished.errors;
    const std::vector<float> sound = Sound(video);
    // Two seconds of sound, within one frame, as long as the video.
    EXPECT_NEAR(static_cast<double>(sound.size()) / 48000, 2.0, 0.04);
    // The tone measures about 0.35 when it comes through whole. The window keeps clear of the
    // start and the end of the short song.
    EXPECT_GT(Rms(sound, 0.1, 0.4), 0.2);
    if (c.soundLate) {
      EXPECT_GT(Rms(sound, 1.0, 1.5), 0.2);
    } else {
      // Lossy codecs may leave a trace of noise, so silence is a low limit and not exactly zero.
      EXPECT_LT(Rms(sound, 1.0, 1.5), 0.01);
    }
  }
}

TEST(VideoE2E, MusicFadesOutOverTheShowsEnd) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string picture = PlainBmp("white.bmp", 64, 48, kWhite);
  const std::string song = Wav("song.wav", 5.0, Tone(0.5));
  for (const char* fade : {"2", "0"}) {
    SCOPED_TRACE(std::string("--audio-fade ") + fade);
    const std::string video = TempPath("fade.mp4");
    const Finished finished = RunProgram(
        Args({"--audio", song, "--audio-fade", fade, "-d", "1.5", "-o", video}, {picture, picture}));
    ASSERT_EQ(finished.status, 0) << finished.errors;
    const std::vector<float> sound = Sound(video);
    // The show lasts 3 s, so a fade of 2 s begins at 1 s. If it falls in a straight line, the
    // level goes from 0.75 to 0.25 of full in the earlier window and from 0.25 to 0 in the last
    // one, a ratio of about 0.28 and well under the 0.6 allowed. Without a fade the two are equal.
    const double last = Rms(sound, 2.5, 3.0);
    const double before = Rms(sound, 1.5, 2.5);
    if (std::string(fade) == "2") {
      EXPECT_LT(last, 0.6 * before);
      EXPECT_LT(Rms(sound, 1.0, 1.2), Rms(sound, 0.2, 0.8));  // the fade starts 2 s before the end
    } else {
      EXPECT_NEAR(last, before, 0.05);
    }
  }
}

TEST(VideoE2E, SeveralFilesPlayInOrderAndTheShowFitsTheirLength) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string picture = PlainBmp("white.bmp", 64, 48, kWhite);
  const std::string quiet = Wav("quiet.wav", 1.3, Tone(0.1));
  // The second file in another format.
  const std::string loud = TempPath("loud.flac");
  // FLAC keeps the samples as they are, so the levels expected below still hold.
  Shell("ffmpeg -nostdin -v error -i '" + Wav("loud.wav", 0.9, Tone(0.6)) + "' '" + loud + "'");
  const std::string video = TempPath("fitted.mp4");
  // No -d is given here, so the 0.4 s of kShow alone would make 1.2 s; --fit-to-audio has to
  // stretch the three pictures to the 2.2 s of both songs, crossfades included.
  const Finished finished = RunProgram(Args({"--audio", quiet, "--audio", loud, "--audio-fade", "0",
                                             "--fit-to-audio", "--crossfade", "0.4", "-o", video},
                                            {picture, Ramp(), picture}));
  ASSERT_EQ(finished.status, 0) << finished.errors;
  // 2.2 s of music: the video as long, within one frame.
  EXPECT_NEAR(Seconds(video, "format"), 2.2, 0.04);
  const std::vector<float> sound = Sound(video);
  EXPECT_NEAR(static_cast<double>(sound.size()) / 48000, 2.2, 0.04);
  // The songs meet at 1.3 s and both windows stay 0.1 s away from that point. The quiet tone
  // measures about 0.07 and the loud one about 0.42, so songs played in the wrong order would fail
  // both checks.
  EXPECT_LT(Rms(sound, 0.1, 1.2), 0.1);
  EXPECT_GT(Rms(sound, 1.4, 2.1), 0.3);
}

TEST(VideoE2E, AFlashAndAClickAtTenSecondsLandWithinOneFrame) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string black = PlainBmp("black.bmp", 64, 48, {0, 0, 0});
  const std::string white = PlainBmp("white.bmp", 64, 48, kWhite);
  const std::string click =
      Wav("click.wav", 11.0, [](double t) { return t >= 10.0 && t < 10.005 ? 0.9 : 0.0; });
  for (const char* name : {"sync.mp4", "sync.webm"}) {
    SCOPED_TRACE(name);
    const std::string video = TempPath(name);
    const Finished finished = RunProgram({"-q", "--fps", "25", "--size", "64x48", "--audio", click,
                                          "--audio-fade", "0", "-o", video, black + "@10", white + "@1"});
    ASSERT_EQ(finished.status, 0) << finished.errors;
    const std::string luma =
        Shell("ffmpeg -nostdin -v error -i '" + video + "' -map 0:v -f rawvideo -pix_fmt gray -");
    // One byte for each pixel, as the gray format holds brightness only.
    const size_t frameBytes = 64 * 48;
    size_t flash = 0;
    // Byte 1000 of a frame is row 15, column 40, well inside the picture. The loop counts the dark
    // frames before the first bright one; if none is bright it stops at the end of the video, and
    // the comparison with 10 s fails.
    while ((flash + 1) * frameBytes <= luma.size() &&
           static_cast<unsigned char>(luma[flash * frameBytes + 1000]) < 128)
      ++flash;
    const std::vector<float> sound = Sound(video);
    // Finds the first sample above 0.2, a level well below the click's 0.9 but above the faint
    // noise that a lossy codec can put before it.
    size_t heard = 0;
    while (heard < sound.size() && std::fabs(sound[heard]) < 0.2f) ++heard;
    // The flash must come at frame 250 exactly; only the sound is given the leeway of one frame,
    // 0.04 s.
    EXPECT_NEAR(flash / 25.0, 10.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(heard) / 48000, flash / 25.0, 0.04);
  }
}

TEST(VideoE2E, DvdAuthoringAcceptsTheProgramStream) {
  if (!HaveFfmpeg() || !HaveTool("dvdauthor")) GTEST_SKIP() << "ffmpeg or dvdauthor is not installed";
  const std::string ramp = Ramp();
  const std::string song = Wav("song.wav", 1.0, Tone(0.5));
  struct Case {
    const char* standard;
    const char* aspect;
    const char* height;
    const char* rate;
    int gop;  // frames from one intra frame to the next
  };
  // Two pictures of 0.8 s give 40 frames in PAL and 48 in NTSC, enough for a second intra frame
  // after 15 or 18.
  const Case cases[] = {{"pal", "4:3", "576", "25/1", 15}, {"ntsc", "16:9", "480", "30000/1001", 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard);
    const std::string video = TempPath(std::string("dvd-") + c.standard + ".mpg");
    const Finished finished = RunProgram({"-q", "--dvd", c.standard, "--aspect", c.aspect, "-d", "0.8",
                                          "--audio", song, "--crossfade", "0.3", "-o", video, ramp, ramp});
    ASSERT_EQ(finished.status, 0) << finished.errors;
    const auto stream = Probe(video, "v",
                              "codec_name,width,height,r_frame_rate,display_aspect_ratio,field_order,"
                              "nb_read_frames");
    EXPECT_EQ(stream.at("codec_name"), "mpeg2video");
    EXPECT_EQ(stream.at("width"), "720");
    EXPECT_EQ(stream.at("height"), c.height);
    EXPECT_EQ(stream.at("r_frame_rate"), c.rate);
    EXPECT_EQ(stream.at("display_aspect_ratio"), c.aspect);
    EXPECT_EQ(stream.at("field_order"), "tt");
    const auto sound = Probe(video, "a", "codec_name,sample_rate,channels");
    EXPECT_EQ(sound.at("codec_name"), "ac3");
    EXPECT_EQ(sound.at("sample_rate"), "48000");
    // Intra frames every GOP, in display order.
    std::istringstream types(
        Shell("ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of "
              "csv=p=0 '" +
              video + "'"));
    std::vector<int> intra;
    int frame = 0;
    for (std::string type; types >> type;) {
      // ffprobe may put a comma and further fields after the picture type; without a comma the
      // whole word is kept.
      type = type.substr(0, type.find(','));
      // Words that are not a picture type must not be counted, or the frame numbers after them
      // would be too high.
      if (type != "I" && type != "P" && type != "B") continue;
      if (type == "I") intra.push_back(frame);
      ++frame;
    }
    ASSERT_GE(intra.size(), 2u);
    EXPECT_EQ(intra[0], 0);
    EXPECT_EQ(intra[1], c.gop);
    const std::string folder = TempPath(std::string("DVD-") + c.standard);
    const std::string format = std::string(c.standard) == "pal" ? "PAL" : "NTSC";
    // dvdauthor runs twice: first to add the video as a title, then with -T to write the table of
    // contents, VIDEO_TS.IFO. The && stops after a failed first step, and Shell then throws. Each
    // run needs VIDEO_FORMAT and its own 2>&1, since the messages go to standard error.
    const std::string said =
        Shell("VIDEO_FORMAT=" + format + " dvdauthor -o '" + folder + "' -t '" + video +
              "' 2>&1 && VIDEO_FORMAT=" + format + " dvdauthor -o '" + folder + "' -T 2>&1");
    // dvdauthor can complain about a stream and still end with status 0, so its messages are
    // searched as well.
    EXPECT_EQ(said.find("ERR:"), std::string::npos) << said;
    EXPECT_EQ(said.find("WARN:"), std::string::npos) << said;
    EXPECT_TRUE(FileExists(folder + "/VIDEO_TS/VTS_01_1.VOB")) << said;
    EXPECT_TRUE(FileExists(folder + "/VIDEO_TS/VIDEO_TS.IFO")) << said;
  }
}

// There is no skip here, as a refusal needs neither ffprobe nor ffmpeg to check it.
TEST(VideoE2E, OptionsThatCannotBeUsedAreRefusedBeforeAnythingIsWritten) {
  const std::string picture = PlainBmp("white.bmp", 64, 48, kWhite);
  const std::string missing = TempPath("no-such-song.mp3");
  // Has the name of an MP3 but holds 300 letters x, so the song must be opened and recognised
  // before the output is touched.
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
    // The inner brackets make a std::string first; without them two plain character pointers would
    // be added, which does not compile.
    SCOPED_TRACE(c.name + (" " + c.options.front()));
    const std::string video = TempPath(c.name);
    // An earlier file of that name is kept as it was.
    testpic::WriteFile(video, {'k', 'e', 'e', 'p'});
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", video, picture});
    const Finished finished = RunProgram(args);
    EXPECT_EQ(finished.status, 2);
    EXPECT_NE(finished.errors.find(c.words), std::string::npos) << finished.errors;
    // The refusal must come before the old file is emptied or replaced.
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
  // Looks every 10 ms, for about 5 s at most. When the time runs out the program is interrupted
  // all the same, and the checks below decide.
  for (int i = 0; i < 500; ++i) {
    const auto parts = Leftovers(folder, ".cancelled.mkv");
    // Waits for some size and not just for the file to exist, so that the interrupt falls in the
    // middle of the encoding and not before the first frame.
    if (!parts.empty() && FileSize(folder + "/" + parts.front()) > 20000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  running.Interrupt();
  const Finished finished = running.Wait();
  ASSERT_TRUE(finished.exited);
  // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl-C.
  EXPECT_EQ(finished.status, 130) << finished.errors;
  EXPECT_NE(finished.errors.find("cancelled: "), std::string::npos) << finished.errors;
  const int frames = std::stoi(Probe(video, "v", "nb_read_frames").at("nb_read_frames"));
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 30000);
  // The number in the message must be the one that ffprobe counts in the file, so frames still
  // inside the encoder have to be written out or left out of the count.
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
    // A write past the limit raises SIGXFSZ, which would end the program. The trap ignores the
    // signal, the program inherits that, and the write fails with an error instead. Ten seconds of
    // motion at the best quality are meant to pass the limit.
    const std::string text = "trap '' XFSZ\nulimit -f 16\n'" DRAVIK_PROGRAM
                             "' -q --fps 25 --size 160x120 -d 10 --motion zoom-in --quality 0 -o '" +
                             video + "' '" + picture + "' 2>&1\necho status=$?\n";
    return std::vector<unsigned char>(text.begin(), text.end());
  }());
  // The script ends with echo, so its own status is 0 and Shell does not throw; the program's
  // status is read from the printed text.
  const std::string out = Shell("sh '" + script + "'");
  EXPECT_NE(out.find("status=1"), std::string::npos) << out;
  EXPECT_NE(out.find("File too large"), std::string::npos) << out;
  EXPECT_NE(out.find("was not made"), std::string::npos) << out;
  // Neither the video nor its hidden temporary file may stay behind after a failed write.
  EXPECT_FALSE(FileExists(video));
  EXPECT_TRUE(Leftovers(FolderOf(video), ".full.mp4").empty());
}

}  // namespace
}  // namespace e2e
