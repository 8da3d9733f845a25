// Mistakes that would lose data without a word: an output that is one of
// the pictures, a show that cannot start, a full disk, durations that give
// no frame or are not durations at all; names in any script.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "program.h"
#ifndef _WIN32
#  include <sys/stat.h>
#  include <unistd.h>

#  include "tools.h"
#endif

namespace e2e {
namespace {

const testpic::Rgb kWhite{255, 255, 255};
const testpic::Rgb kRed{255, 0, 0};
const testpic::Rgb kBlue{0, 0, 255};

bool Mentions(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SafetyE2E, AnOutputThatIsAPictureIsRefusedAndLeftAsItWas) {
  const std::string victim = PlainBmp("victim.bmp", 64, 48, kWhite);
  const std::vector<unsigned char> before = testpic::ReadFile(victim);
  // The same file by another spelling of its path.
  const std::string respelled = TempPath(".") + "/victim.bmp";
  std::vector<std::string> sameFile = {victim, respelled};
#ifndef _WIN32
  const std::string linked = TempPath("linked.y4m");
  ASSERT_EQ(link(victim.c_str(), linked.c_str()), 0);
  sameFile.push_back(linked);
#endif
  for (const std::string& output : sameFile) {
    const Finished finished = RunProgram({"-q", "-o", output, victim});
    EXPECT_EQ(finished.status, 2) << output;
    EXPECT_TRUE(Mentions(finished.errors, "is the picture " + victim)) << finished.errors;
    EXPECT_EQ(testpic::ReadFile(victim), before);
  }
  // The output's name forgotten: the first picture would become the stream.
  const std::string other = PlainBmp("other.jpg", 64, 48, kWhite);
  const std::string named = TempPath("photo.JPG");
  // Windows drops trailing dots and spaces: "photo.JPG. " is photo.JPG there.
  for (const std::string& output : {other, named, named + ". "}) {
    const Finished finished = RunProgram({"-q", "-o", output, victim});
    EXPECT_EQ(finished.status, 2) << output;
    EXPECT_TRUE(Mentions(finished.errors, "has a picture's name")) << finished.errors;
  }
  EXPECT_FALSE(FileExists(named));
}

// The stream and the storyboard never overwrite a list file, a photo that is
// not in the show, or each other, however named.
TEST(SafetyE2E, AnOutputOrStoryboardOverAnotherFileOfTheUserIsRefused) {
  const std::string good = PlainBmp("guarded.bmp", 64, 48, kWhite);
  const std::string listed = "guarded.bmp 1\n";
  const std::string list = Saved("mine.txt", {listed.begin(), listed.end()});
  const std::string bare = Saved("mine", {listed.begin(), listed.end()});  // a list of no extension
  const std::string photo = PlainBmp("holiday.jpg", 8, 8, kBlue);          // not in the show
  const std::string stream = Saved("stream", {'o', 'l', 'd'});
  const std::string sheet = TempPath("guard-sheet.png");
  const std::vector<unsigned char> photoBefore = testpic::ReadFile(photo);
  const struct {
    std::vector<std::string> args;
    std::string words;
  } cases[] = {
      {{"-o", list, "--list", list}, "is the list file " + list},
      {{"-o", TempPath(".") + "/mine.txt", "--list", list}, "is the list file " + list},
      {{"--storyboard", bare, "--list", bare}, "is the list file " + bare},
      {{"--storyboard", photo, good}, "must be a .png file"},
      {{"--storyboard", TempPath(".") + "/stream", "-o", stream, good}, "is the stream's output"},
      // Refused before the sheet is made.
      {{"--storyboard", sheet, "-o", list, "--list", list}, "is the list file " + list},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-q", "--pal", "-d", "0.04"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished finished = RunProgram(args);
    EXPECT_EQ(finished.status, 2) << c.words;
    EXPECT_TRUE(Mentions(finished.errors, c.words)) << finished.errors;
    EXPECT_EQ(ReadText(list), listed);
    EXPECT_EQ(ReadText(bare), listed);
    EXPECT_EQ(testpic::ReadFile(photo), photoBefore);
    EXPECT_EQ(ReadText(stream), "old");
    EXPECT_FALSE(FileExists(sheet));
  }
}

TEST(SafetyE2E, AShowThatCannotStartLeavesAnExistingOutputAlone) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  const std::string broken = Saved("broken.bmp", {'B', 'M', 1, 2, 3});
  const std::string out = Saved("kept.y4m", {'k', 'e', 'e', 'p'});
  const std::string fresh = TempPath("fresh.y4m");
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"-o", out, TempPath("missing.bmp"), good}, "missing.bmp: "},
      {{"-o", out, broken, good}, "broken.bmp: "},
      {{"--keep-going", "-o", out, broken}, "no picture could be read"},
      {{"-o", fresh, TempPath("missing.bmp")}, "missing.bmp: "},
  };
  for (const auto& c : cases) {
    const Finished finished = RunProgram(c.args);
    EXPECT_EQ(finished.status, 1) << c.reason;
    EXPECT_TRUE(Mentions(finished.errors, c.reason)) << finished.errors;
    EXPECT_EQ(ReadText(out), "keep");
  }
  EXPECT_FALSE(FileExists(fresh));
}

// A show that fails once under way (a broken picture, a picture gone before
// its turn) leaves an earlier file as it was and makes no new one; a
// missing or unreadable name is found before any frame is written.
TEST(SafetyE2E, AShowThatFailsLeavesTheEarlierFileAsItWas) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  const std::string broken = Saved("late-broken.bmp", {'B', 'M', 1, 2, 3});
  const std::string missing = TempPath("late-missing.bmp");
  const std::string kept = Saved("earlier.y4m", {'k', 'e', 'e', 'p'});
  const std::string fresh = TempPath("new.y4m");
  const struct {
    std::string out;
    std::string bad;
    std::string note;
  } cases[] = {
      {kept, broken, kept + " is left as it was"},
      {kept, missing, kept + " is left as it was"},
      {fresh, broken, fresh + " was not made"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    const Finished finished = RunProgram({"-q", "--pal", "-d", "1", "-o", c.out, good, good, c.bad});
    EXPECT_EQ(finished.status, 1);
    EXPECT_TRUE(Mentions(finished.errors, c.bad + ": ")) << finished.errors;
    if (c.bad == broken) {
      EXPECT_TRUE(Mentions(finished.errors, c.note)) << finished.errors;
    }
    EXPECT_EQ(ReadText(kept), "keep");
    EXPECT_FALSE(FileExists(fresh));
    EXPECT_TRUE(StagedBeside(c.out).empty());
  }
  // Even into a stream the shell opened, a missing name stops the show
  // before its first frame.
  const std::string opened = TempPath("opened.y4m");
  const Finished finished = RunProgram({"-q", "--pal", "-d", "1", good, missing}, StdoutTo::File(opened));
  EXPECT_EQ(finished.status, 1);
  EXPECT_TRUE(Mentions(finished.errors, missing + ": ")) << finished.errors;
  EXPECT_EQ(ReadText(opened), "");
}

// A frame size that makes a stream of more than 1 GB a second, and a show
// larger than its disk's free space, are warned of with the stream's size
// before the first frame.
TEST(SafetyE2E, AStreamTooFastOrTooLargeForItsDiskIsWarnedOf) {
  const std::string good = PlainBmp("sized.bmp", 64, 48, kWhite);
  const std::string broken = Saved("sized-broken.bmp", {'B', 'M', 1, 2, 3});
  const std::string out = TempPath("sized.y4m");
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> words;
  } cases[] = {
      // 1200 x 800 at 1000 frames a second: 1.44 GB a second, one frame written.
      {{"--fps", "1000", "--size", "1200x800", "-d", "0.001", good},
       0,
       {"warning: the stream will take 1.4 MB, 1.4 GB a second (1200 x 800 pixels at 1000 frames per "
        "second)"}},
      // 11.6 days of PAL frames, about 15 TB; the broken picture ends the show early.
      {{"--pal", "-d", "0.04", good, broken, good + "@999990"},
       1,
       {"warning: the stream will take 15.6 TB, more than the ", " free on the disk of " + out}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-q", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished finished = RunProgram(args);
    EXPECT_EQ(finished.status, c.status) << finished.errors;
    for (const std::string& words : c.words) EXPECT_TRUE(Mentions(finished.errors, words)) << finished.errors;
  }
}

TEST(SafetyE2E, DurationsThatAreNotDurationsAreUsageErrorsNamingThem) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  const std::string list = TempPath("bad.txt");
  testpic::WriteFile(list,
                     {'g', 'o', 'o', 'd', '.', 'b', 'm', 'p', '\n', 'r', '.', 'p', 'n', 'g', ' ', '-', '1'});
  const std::string out = TempPath("never.y4m");
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{good + "@abc"}, "'abc' is not a duration"},
      {{good + "@-1"}, "'-1' is not a duration"},
      {{good + "@0"}, "@0: a picture must last more than 0 seconds"},
      {{"-d", "0", good}, "-d 0: a picture must last more than 0 seconds"},
      {{"--list", list}, "bad.txt line 2: '-1' is not a duration"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished finished = RunProgram(args);
    EXPECT_EQ(finished.status, 2) << c.reason;
    EXPECT_TRUE(Mentions(finished.errors, c.reason)) << finished.errors;
    EXPECT_FALSE(FileExists(out));
  }
  // A name with '@' and an extension stays a name.
  const std::string mail = PlainBmp("mail@home.bmp", 64, 48, kWhite);
  const Finished named = RunProgram({"--pal", "-d", "0.04", "-o", out, mail});
  EXPECT_EQ(named.status, 0) << named.errors;
}

TEST(SafetyE2E, EveryPictureThatGetsNoFrameIsNamed) {
  const std::string red = PlainBmp("red.bmp", 64, 48, kRed);
  const std::string blue = PlainBmp("blue.bmp", 64, 48, kBlue);
  const std::string out = TempPath("short.y4m");
  // 0.02 s each at 25 frames a second: the blue ones end within a red frame.
  const Finished finished = RunProgram({"--pal", "-d", "0.02", "-o", out, red, blue, red, blue});
  EXPECT_EQ(finished.status, 0) << finished.errors;
  EXPECT_EQ(FramedFile(out).Frames(), 2u);
  size_t warnings = 0;
  for (size_t at = finished.errors.find("gets no frame"); at != std::string::npos;
       at = finished.errors.find("gets no frame", at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, 2u) << finished.errors;
  EXPECT_TRUE(Mentions(finished.errors, "warning: " + blue + " gets no frame: 0.02 s")) << finished.errors;
  EXPECT_FALSE(Mentions(finished.errors, red + " gets no frame")) << finished.errors;
}

TEST(SafetyE2E, AListFileWithAByteOrderMarkReadsItsFirstName) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  const std::string list = TempPath("marked.txt");
  testpic::WriteFile(list, {0xEF, 0xBB, 0xBF, 'g', 'o', 'o', 'd', '.', 'b', 'm', 'p', ' ', '1', '\r', '\n'});
  const std::string out = TempPath("marked.y4m");
  const Finished finished = RunProgram({"--pal", "-o", out, "--list", list});
  EXPECT_EQ(finished.status, 0) << finished.errors;
  EXPECT_EQ(FramedFile(out).Frames(), 25u);
}

TEST(SafetyE2E, NamesInAnyScriptOnTheCommandLineAndInLists) {
  // Cyrillic, Japanese and Greek: outside every ANSI code page at once.
  const std::string photo = PlainBmp("\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.bmp", 64, 48, kWhite);  // фото
  const std::string list = TempPath("\xCE\xBB\xCE\xAF\xCF\x83\xCF\x84\xCE\xB1.txt");           // λίστα
  const std::string listed = "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.bmp 1\n";
  testpic::WriteFile(list, std::vector<unsigned char>(listed.begin(), listed.end()));
  const std::string out = TempPath("\xE5\x86\x99\xE7\x9C\x9F.y4m");  // 写真
  const Finished finished = RunProgram({"--pal", "-d", "1", "-o", out, photo, "--list", list});
  EXPECT_EQ(finished.status, 0) << finished.errors;
  const Stream stream = FramedFile(out);
  EXPECT_EQ(stream.Frames(), 50u);
  EXPECT_TRUE(Near(stream.At(0, 32, 24), YcbcrOf(kWhite)));
  // A missing one is named as it was given.
  const std::string missing = TempPath("\xE5\x86\x99\xE7\x9C\x9F.bmp");
  const Finished failed = RunProgram({"-o", out, missing});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(Mentions(failed.errors, missing + ": ")) << failed.errors;
}

#if defined(_WIN32) && !defined(_WIN64)
// Up to 4 GB on 64-bit Windows instead of 2, for large pictures and frames.
TEST(SafetyE2E, TheProgramMayUseTheLargeAddressSpace) {
  const std::vector<unsigned char> exe = testpic::ReadFile(DRAVIK_PROGRAM);
  ASSERT_GT(exe.size(), 0x40u);
  const size_t header = exe[0x3C] | exe[0x3D] << 8 | exe[0x3E] << 16 | size_t{exe[0x3F]} << 24;
  ASSERT_GT(exe.size(), header + 24);
  ASSERT_EQ(exe[header], 'P');
  const unsigned characteristics = exe[header + 22] | exe[header + 23] << 8;
  EXPECT_NE(characteristics & 0x0020, 0u);  // IMAGE_FILE_LARGE_ADDRESS_AWARE
}
#endif

#ifndef _WIN32
// A file size limit fails the write that passes it with "file too large",
// as a full disk does. An -o file is left as it was; a stream the shell
// opened is cut back to its last whole frame, and what the file held before
// an appended stream stays.
TEST(SafetyE2E, AFullDiskLeavesTheOutputAsItWasOrOnlyWholeFrames) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  const std::string out = TempPath("full.y4m");
  const std::string errors = TempPath("full.txt");
  const size_t stream = 40 + 9 * (6 + 720 * 576 * 3 / 2);
  for (const std::string& into : {"-o '" + out + "'", "> '" + out + "'", ">> '" + out + "'"}) {
    SCOPED_TRACE(into);
    const bool named = into[0] == '-';
    const bool appended = into.compare(0, 2, ">>") == 0;
    testpic::WriteFile(out, {'k', 'e', 'e', 'p', '\n'});
    // 12000 blocks of 512 bytes hold 9 whole 720 x 576 frames and part of a tenth.
    Shell("sh -c \"trap '' XFSZ; ulimit -f 12000; exec '" DRAVIK_PROGRAM "' --pal -q -d 1 " + into + " '" +
          good + "'\" 2>'" + errors + "' || true");
    EXPECT_TRUE(Mentions(ReadText(errors), "the disk is full (9 whole frames written)")) << ReadText(errors);
    EXPECT_TRUE(StagedBeside(out).empty());
    std::string text = ReadText(out);
    if (named) {
      EXPECT_EQ(text, "keep\n");
      EXPECT_TRUE(Mentions(ReadText(errors), out + " is left as it was")) << ReadText(errors);
      continue;
    }
    if (appended) {
      ASSERT_EQ(text.substr(0, 5), "keep\n");
      text.erase(0, 5);
    }
    const Stream written = Stream::Framed({text.begin(), text.end()});
    EXPECT_TRUE(written.Whole());
    EXPECT_EQ(written.Frames(), 9u);
    EXPECT_EQ(FileSize(out), stream + (appended ? 5 : 0));
  }
}

// -o /dev/stdout is what the shell opened, appending included.
TEST(SafetyE2E, AnOutputThatNamesStandardOutputIsWrittenAsTheShellOpenedIt) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  const std::string out = Saved("appended.y4m", {'k', 'e', 'e', 'p', '\n'});
  Shell("'" DRAVIK_PROGRAM "' -q --pal -d 0.04 -o /dev/stdout '" + good + "' >> '" + out + "'");
  const std::string text = ReadText(out);
  ASSERT_EQ(text.substr(0, 5), "keep\n");
  EXPECT_EQ(Stream::Framed({text.begin() + 5, text.end()}).Frames(), 1u);
}

// The output keeps its permissions and a link to it stays a link.
TEST(SafetyE2E, AReplacedOutputKeepsItsModeAndItsLink) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  const std::string out = Saved("mode.y4m", {'o', 'l', 'd'});
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  const std::string link = TempPath("link.y4m");
  ASSERT_EQ(symlink(out.c_str(), link.c_str()), 0);
  const Finished finished = RunProgram({"-q", "--pal", "-d", "0.04", "-o", link, good});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  struct stat info;
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(FramedFile(out).Frames(), 1u);
}
#endif

}  // namespace
}  // namespace e2e
