// Folders as inputs, their order, shuffles and loops, and the dry run's
// plan against the stream the same show writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "program.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// What one dry run printed, read back from its text. A picture shown twice is in names twice, and
// streamBytes stays 0 when no line begins with "stream: ".
struct Plan {
  Finished finished;
  std::string text;
  std::vector<std::string> names;  // each picture's file name, in show order
  uint64_t streamBytes = 0;
};

// Puts --dry-run before its own copy of the arguments, so a caller can pass the same list to
// RunProgram afterwards. The status is not checked here: failing runs are parsed as well, and the
// tests judge finished themselves.
Plan DryRun(std::vector<std::string> args) {
  // Numbers the output files, so that two dry runs within one test do not share one.
  static int runs = 0;
  const std::string out = TempPath("plan-" + std::to_string(++runs) + ".txt");
  args.insert(args.begin(), "--dry-run");
  Plan plan;
  plan.finished = RunProgram(args, StdoutTo::File(out));
  plan.text = ReadText(out);
  std::istringstream lines(plan.text);
  for (std::string line; std::getline(lines, line);) {
    // A picture's line is known by two gaps of two spaces, with the path between them. A path must
    // therefore not hold two spaces in a row, or its name is cut short.
    const size_t first = line.find("  "), second = line.find("  ", first + 2);
    if (line.rfind("stream: ", 0) == 0) {
      std::string digits;
      // The size follows the first comma and space, with commas between its digits: "1,234,567
      // bytes" gives 1234567. Without digits std::stoull throws, which fails the test.
      for (char c : line.substr(line.find(", ") + 2)) {
        if (c == ' ') break;
        if (c != ',') digits += c;
      }
      plan.streamBytes = std::stoull(digits);
    }
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string path = line.substr(first + 2, second - first - 2);
    // With no separator in the path, npos + 1 wraps to 0 and the whole path is the name.
    plan.names.push_back(path.substr(path.find_last_of("/\\") + 1));
  }
  return plan;
}

// Makes the subfolder too, so even the folder called "empty" holds one. A folder that already
// exists is no error.
std::string Folder(const std::string& name) {
  const std::string path = TempPath(name);
  fs::create_directories(fs::u8path(path) / "sub");
  return path;
}

std::string In(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

TEST(FoldersE2E, AFolderGivesItsPicturesInNaturalOrderItsSubfoldersWhenAsked) {
  const std::string folder = Folder("natural");
  // Plain byte order would put IMG1.bmp before b.TIF and img10.BMP before img2.bmp. The expected
  // order ignores case and compares the digits as numbers.
  for (const char* name : {"img10.BMP", "img2.bmp", "IMG1.bmp", "sub/deep.bmp"}) {
    Saved("natural/" + std::string(name), testpic::BmpFile(4, 2, 24, false, Plain({1, 2, 3})));
  }
  Saved("natural/b.TIF", testpic::TiffFile(3, 2, testpic::TiffKind::kRgb8, testpic::Distinct));
  // Must not appear among the names: a folder passes over files that are no pictures.
  Saved("natural/notes.txt", {'h', 'i'});
  const Plan flat = DryRun({folder});
  EXPECT_EQ(flat.finished.status, 0) << flat.finished.errors;
  EXPECT_EQ(flat.names, (std::vector<std::string>{"b.TIF", "IMG1.bmp", "img2.bmp", "img10.BMP"}))
      << flat.text;
  // The folder's own @1 has to win over -d 2, which would give about 300 frames instead of 150.
  const Plan deep = DryRun({"--recursive", "-d", "2", folder + "@1"});
  EXPECT_EQ(deep.names, (std::vector<std::string>{"b.TIF", "IMG1.bmp", "img2.bmp", "img10.BMP", "deep.bmp"}));
  // The folder's duration for each of its pictures: 5 x 30 frames at NTSC.
  EXPECT_NE(deep.text.find("frames: 150 at 30000/1001"), std::string::npos) << deep.text;

  const std::string empty = Folder("empty");
  const Plan none = DryRun({empty});
  EXPECT_EQ(none.finished.status, 2);
  EXPECT_NE(none.finished.errors.find("holds no pictures"), std::string::npos) << none.finished.errors;
}

TEST(FoldersE2E, SortByTheDateTakenElseTheFileTime) {
  const std::string folder = Folder("dated");
  for (const auto& [name, date] : std::vector<std::pair<std::string, std::string>>{
           {"a.tif", "2021:05:01 10:00:00"}, {"b.tif", "2019:12:31 23:59:59"}, {"c.tif", ""}}) {
    testpic::TiffLayout layout;
    layout.dateTaken = date;
    Saved("dated/" + name,
          testpic::TiffFile(2, 2, testpic::TiffKind::kRgb8, testpic::Distinct, nullptr, layout));
  }
  // c.tif has only its file time: a day in 2020.
  const auto now = fs::last_write_time(fs::u8path(In(folder, "c.tif")));
  fs::last_write_time(fs::u8path(In(folder, "c.tif")), now - std::chrono::hours(24 * 365 * 6));
  EXPECT_EQ(DryRun({"--sort", "date", folder}).names, (std::vector<std::string>{"b.tif", "c.tif", "a.tif"}));
  // Differs from the order by date, so a --sort that was ignored would fail one of the two checks.
  EXPECT_EQ(DryRun({"--sort", "name", folder}).names, (std::vector<std::string>{"a.tif", "b.tif", "c.tif"}));
  // Without sorting the order is left open, so only the count is checked.
  EXPECT_EQ(DryRun({"--sort", "none", folder}).names.size(), 3u);
}

TEST(FoldersE2E, ShuffleIsFixedByItsSeedAndLoopRepeatsTheShow) {
  std::vector<std::string> pictures;
  for (int i = 0; i < 8; ++i) {
    pictures.push_back(PlainBmp("shuffle" + std::to_string(i) + ".bmp", 4, 2, {10, 20, 30}));
  }
  std::vector<std::string> args = {"--shuffle", "7"};
  args.insert(args.end(), pictures.begin(), pictures.end());
  const Plan once = DryRun(args);
  EXPECT_EQ(once.names, DryRun(args).names);
  std::vector<std::string> sorted = once.names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted.size(), 8u);
  // The pictures were passed in name order, so an equal list would mean that nothing was shuffled.
  // The seed is fixed, so this does not fail by chance from run to run.
  EXPECT_NE(once.names, sorted);
  args.insert(args.begin(), {"--loop", "3"});
  const Plan thrice = DryRun(args);
  ASSERT_EQ(thrice.names.size(), 24u);
  // Each pass repeats the first one's order and is not shuffled anew: entry 8 is entry 0 again,
  // entry 23 is entry 7.
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(thrice.names[i], once.names[i % 8]);
}

TEST(FoldersE2E, TheDryRunWritesNothingAndGivesTheStreamsSize) {
  const std::string a = PlainBmp("plan-a.bmp", 64, 48, {200, 10, 10});
  const std::string b =
      Saved("plan-b.tif", testpic::TiffFile(40, 30, testpic::TiffKind::kRgb16, testpic::Distinct));
  // Each show needs at least two arguments, as the trace below prints the first two.
  const std::vector<std::vector<std::string>> shows = {
      {"--pal", "-d", "0.5"},
      {"--interlaced", "bff", "-d", "0.3"},
      {"--fps", "24", "--aspect", "16:9", "--size", "320x180", "-d", "0.25"},
      {"--raw", "--pal", "--size", "64x48", "-d", "0.2"},
      {"--pal", "--crossfade", "0.2", "--size", "64x48", "-d", "0.4"},
  };
  for (const auto& show : shows) {
    SCOPED_TRACE(show[0] + " " + show[1]);
    const std::string out = TempPath("planned.y4m");
    std::vector<std::string> args = show;
    args.insert(args.end(), {"-o", out, a, b});
    const Plan plan = DryRun(args);
    EXPECT_EQ(plan.finished.status, 0) << plan.finished.errors;
    EXPECT_FALSE(FileExists(out));
    const Finished written = RunProgram(args);
    ASSERT_EQ(written.status, 0) << written.errors;
    EXPECT_EQ(plan.streamBytes, testpic::ReadFile(out).size()) << plan.text;
    // All shows write to the same path, so the file must go before the next dry run is checked for
    // leaving none.
    fs::remove(fs::u8path(out));
  }
}

TEST(FoldersE2E, TheDryRunNamesWhatCannotBeReadAndWhatGetsNoFrame) {
  const std::string good = PlainBmp("dry-good.bmp", 64, 48, {1, 2, 3});
  const std::string bad = Saved("dry-bad.png", {'n', 'o'});
  // One run has to report every problem and not stop at the first. At 25 frames a second 0.01 s is
  // a quarter of a frame, and the window's columns 30 to 129 pass the picture's 64.
  const Plan failing =
      DryRun({"--pal", good, bad, good + "@0.01", "--start", "100x50+30+0", "--motion", "pan"});
  EXPECT_EQ(failing.finished.status, 1);
  for (const char* said :
       {"pictures: 3 (1 cannot be read)", "dry-bad.png cannot be read: not a BMP", "gets no frame: 0.01 s",
        "the start window 100x50+30+0 reaches outside the picture (64 x 48)"}) {
    EXPECT_NE(failing.text.find(said), std::string::npos) << said << " in\n" << failing.text;
  }
  // With --keep-going the show would be written without it, its time on the
  // background; with nothing readable it would not.
  const Plan skipping = DryRun({"--pal", "--keep-going", good, bad});
  EXPECT_EQ(skipping.finished.status, 0);
  // 250 frames at 25 a second are ten seconds, five for each of the two pictures, so the
  // unreadable one still takes its time.
  EXPECT_NE(skipping.text.find("frames: 250 at 25"), std::string::npos) << skipping.text;
  EXPECT_EQ(DryRun({"--pal", "--keep-going", bad}).finished.status, 1);
}

}  // namespace
}  // namespace e2e
