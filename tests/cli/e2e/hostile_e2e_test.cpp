// Hostile input and starved resources: the program ends with a message and
// an exit status, never a signal or a hang.
#include <gtest/gtest.h>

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
constexpr bool kAddressSanitizer = true;
#    else
constexpr bool kAddressSanitizer = false;
#    endif
#  else
constexpr bool kAddressSanitizer = false;
#  endif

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
  for (const uint64_t megabytes : {16, 24, 32, 96}) {
    for (std::vector<std::string> args : shows) {
      args.insert(args.end(), pictures.begin(), pictures.end());
      const Finished finished = RunProgramInAddressSpace(args, megabytes << 20);
      SCOPED_TRACE(std::to_string(megabytes) + " MB, " + args[4] + ": " + finished.errors);
      ASSERT_TRUE(finished.exited);
      if (finished.status == 0) continue;
      ++failed;
      EXPECT_EQ(finished.status, 1);
      EXPECT_TRUE(Mentions(finished.errors, "not enough memory"));
      // The picture, or the frame's size.
      EXPECT_TRUE(Mentions(finished.errors, kSamples + "/") || Mentions(finished.errors, "720 x 576"));
      EXPECT_TRUE(Mentions(finished.errors, "written"));
      EXPECT_FALSE(Mentions(finished.errors, "std::"));
      EXPECT_FALSE(Mentions(finished.errors, "Resource temporarily unavailable"));
    }
  }
  EXPECT_GT(failed, 0);  // the limits do starve it
}
#endif

}  // namespace
}  // namespace e2e
