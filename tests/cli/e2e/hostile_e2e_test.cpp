// Hostile input and starved resources: the program ends with a message and
// an exit status, never a signal or a hang.
#include <gtest/gtest.h>

#ifndef _WIN32
#  include <sys/stat.h>
#endif

#include "fixtures.h"
#include "program.h"

namespace e2e {
namespace {

const std::string kSamples = DRAVIK_SAMPLES_DIR;

bool Mentions(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

#ifndef _WIN32
#  if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#  elif defined(__has_feature)
#    if __has_feature(address_sanitizer)
// Asked in an #if of its own, because a preprocessor that lacks __has_feature could not parse the
// call within the #elif above.
constexpr bool kAddressSanitizer = true;
#    else
constexpr bool kAddressSanitizer = false;
#    endif
#  else
constexpr bool kAddressSanitizer = false;
#  endif

// Runs each show under each limit. A run may succeed, fail to load or run out of memory, since the
// need differs between systems; what is fixed is how running out must look, and that it happens at
// least once.
TEST(HostileE2E, AnAddressSpaceLimitEndsAsNotEnoughMemoryWithTheFramesWritten) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs more address space";
  const std::vector<std::string> pictures = {kSamples + "/harbour.jpg", kSamples + "/lighthouse.jpg",
                                             kSamples + "/badge.png"};
  const std::string out = TempPath("limited.y4m");
  const std::vector<std::vector<std::string>> shows = {
      {"-q", "--pal", "-d", "1", "-o", out},
      {"-q", "--pal", "-d", "1", "--crossfade", "0.5", "--motion", "auto", "-o", out},
      {"-q", "--pal", "-d", "1", "--storyboard", TempPath("limited.png")},
  };
  int failed = 0;
  for (const uint64_t megabytes : {16, 20, 24, 28, 32, 48, 96}) {
    for (std::vector<std::string> args : shows) {
      args.insert(args.end(), pictures.begin(), pictures.end());
      // The shift turns megabytes into bytes: 16 becomes 16777216.
      const Finished finished = RunProgramInAddressSpace(args, megabytes << 20);
      // args[4] is the first argument in which the shows differ: -o, --crossfade or --storyboard.
      SCOPED_TRACE(std::to_string(megabytes) + " MB, " + args[4] + ": " + finished.errors);
      ASSERT_TRUE(finished.exited);
      // The loader could not map the program's libraries: it never started.
      if (finished.status == 127 && Mentions(finished.errors, "error while loading shared libraries"))
        continue;
      if (finished.status == 0) continue;
      ++failed;
      EXPECT_EQ(finished.status, 1);
      EXPECT_TRUE(Mentions(finished.errors, "not enough memory"));
      // The picture, or the frame's size.
      EXPECT_TRUE(Mentions(finished.errors, kSamples + "/") || Mentions(finished.errors, "720 x 576"));
      EXPECT_TRUE(Mentions(finished.errors, "written"));
      // The message has to be the program's own words, not the name of a C++ exception or the
      // system's text for a thread that could not be started.
      EXPECT_FALSE(Mentions(finished.errors, "std::"));
      EXPECT_FALSE(Mentions(finished.errors, "Resource temporarily unavailable"));
    }
  }
  EXPECT_GT(failed, 0);  // the limits do starve it
}

TEST(HostileE2E, AnEncoderThatCannotBeMappedIsNotEnoughMemoryNotARefusal) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs more address space";
  const std::string video = TempPath("limited.mp4");
  int starved = 0;
  for (const uint64_t megabytes : {24, 48, 96}) {
    const Finished finished = RunProgramInAddressSpace(
        {"-q", "--fps", "25", "--size", "160x120", "-d", "0.2", "-o", video, kSamples + "/badge.png"},
        megabytes << 20);
    SCOPED_TRACE(std::to_string(megabytes) + " MB: " + finished.errors);
    ASSERT_TRUE(finished.exited);
    if (finished.status == 127 && Mentions(finished.errors, "error while loading shared libraries")) continue;
    // A run that succeeds, or fails before it comes to the encoder, says nothing about this case
    // and is not counted.
    if (finished.status == 0 || !Mentions(finished.errors, "encoder")) continue;
    ++starved;
    EXPECT_EQ(finished.status, 1);
    EXPECT_TRUE(Mentions(finished.errors, "not enough memory to load the encoder"));
  }
  if (starved == 0) GTEST_SKIP() << "no limit here starves the encoder alone (a build without it?)";
}
#endif

TEST(HostileE2E, DamagedAndTruncatedJpegsAreRefusedOnEverySystem) {
  // Coded data garbled in the middle of the last scan, or the file cut in
  // half: the Windows Imaging Component would show what it can of either.
  for (const std::string sample : {"harbour.jpg", "harbour-progressive.jpg"}) {
    const std::vector<unsigned char> bytes = testpic::ReadFile(kSamples + "/" + sample);
    ASSERT_GT(bytes.size(), 4000u);
    // FF DA starts a scan. Within coded data an FF byte is followed by 00 or a restart marker, so
    // the pair does not turn up there by chance. A progressive file has several scans, and the
    // last match wins.
    size_t lastScan = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
      if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) lastScan = i;
    }
    std::vector<unsigned char> garbled = bytes;
    // With the last scan at 1000 in a file of 9000 bytes, bytes 5000 to 5063 are changed. XOR with
    // a nonzero value alters every one of them. A new sample needs at least 127 bytes from its
    // last scan marker to its end, or the loop runs past the vector.
    const size_t middle = lastScan + (bytes.size() - lastScan) / 2;
    for (size_t i = middle; i < middle + 64; ++i) garbled[i] ^= 0x5A;
    const std::vector<unsigned char> cut(bytes.begin(),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    // Each file is paired with the words that must directly follow its path in the message, so
    // damage and truncation are told apart.
    for (const auto& [file, words] : {std::pair{Saved("damaged-" + sample, garbled), ": corrupt JPEG"},
                                      std::pair{Saved("cut-" + sample, cut), ": truncated JPEG"}}) {
      const Finished finished = RunProgram({"--pal", "-d", "0.04", "-o", TempPath("damaged.y4m"), file});
      EXPECT_EQ(finished.status, 1) << finished.errors;
      EXPECT_TRUE(Mentions(finished.errors, file + words)) << finished.errors;
    }
  }
}

TEST(HostileE2E, MessagesQuoteNamesWithoutTheirControlBytesAndCutShort) {
  const std::string out = TempPath("quoted.y4m");
  // The name holds terminal sequences that clear the screen and set the window title. A hex escape
  // in C++ takes in every hex digit after it, so the character behind each one here must not be
  // such a digit; "[", "]" and "g" are not.
  const std::string missing = TempPath("\x1B[2J\x1B]0;owned\x07gone.jpg");
  const Finished escaped = RunProgram({"-o", out, missing});
  EXPECT_EQ(escaped.status, 1);
  EXPECT_TRUE(Mentions(escaped.errors, "\\x1B[2J\\x1B]0;owned\\x07gone.jpg")) << escaped.errors;
  EXPECT_EQ(escaped.errors.find('\x1B'), std::string::npos);
  EXPECT_EQ(escaped.errors.find('\x07'), std::string::npos);
  // The option is quoted by its beginning only: 100000 characters go in, and the whole message
  // must stay under 400.
  const Finished cut = RunProgram({"--frobnicate" + std::string(100000, 'x'), "a.jpg"});
  EXPECT_EQ(cut.status, 2);
  EXPECT_TRUE(Mentions(cut.errors, "unknown option --frobnicatexxx")) << cut.errors.substr(0, 300);
  EXPECT_LT(cut.errors.size(), 400u);
}

TEST(HostileE2E, PicturesThatAreNoRegularFilesAreRefusedAtOnce) {
  const std::string good = PlainBmp("regular.bmp", 64, 48, {255, 255, 255});
#ifdef _WIN32
  const std::vector<std::pair<std::string, std::string>> others = {{"NUL", "device"}};
#else
  const std::string fifo = TempPath("picture.fifo");
  // mkfifo fails when the name already exists, so the name must be new to the run's folder.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // /dev/zero never ends, and opening a pipe that nobody writes to blocks, so a program that tried
  // to read either would hang.
  const std::vector<std::pair<std::string, std::string>> others = {{"/dev/zero", "device"}, {fifo, "pipe"}};
#endif
  for (const auto& [other, kind] : others) {
    for (const bool keepGoing : {false, true}) {
      const std::string out = TempPath("irregular.y4m");
      // The odd one stands between two good pictures, so --keep-going has to get past it and not
      // just stop early.
      std::vector<std::string> args = {"--pal", "-d", "0.04", "-o", out, good, other, good};
      if (keepGoing) args.insert(args.begin(), "--keep-going");
      Running running(args, {});
#ifdef _WIN32
      const Finished finished = running.Wait();
#else
      // The limit of 20 seconds turns a hang into a failure that names the input.
      const std::optional<Finished> ended = running.WaitAtMost(20000);
      ASSERT_TRUE(ended) << other << " is still being read";
      const Finished& finished = *ended;
#endif
      SCOPED_TRACE(other + (keepGoing ? " with --keep-going: " : ": ") + finished.errors);
      // Expected in both modes: --keep-going changes the exit status but does not silence the
      // message.
      EXPECT_TRUE(Mentions(finished.errors, other + ": not a picture file but a " + kind));
      EXPECT_EQ(finished.status, keepGoing ? 0 : 1);
      if (keepGoing) {
        // 0.04 s at 25 frames a second is one frame for each of the three pictures.
        EXPECT_EQ(FramedFile(out).Frames(), 3u);  // the skipped one's frame shows the background
      }
    }
  }
}

}  // namespace
}  // namespace e2e
