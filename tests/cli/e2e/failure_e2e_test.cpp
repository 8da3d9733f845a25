// Pictures that cannot be read, outputs that cannot be written, command
// lines that cannot be used.
#include <gtest/gtest.h>

#include <thread>
#ifdef _WIN32
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <stdlib.h>
#  include <unistd.h>
#endif

#include "fixtures.h"
#include "program.h"
#ifndef _WIN32
#  include "support/encoded_pictures.h"
#endif

namespace e2e {
namespace {

// Provokes failures and checks three things: the exit status, the message, and what is left in the
// output. Status 1 goes with pictures or outputs that fail, status 2 with requests that are
// refused. Messages are matched by a part of their text. The tests with pseudo-terminals are built
// outside Windows, while the last group needs Windows console names and named pipes.
const testpic::Rgb kWhite{255, 255, 255};

bool Mentions(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<unsigned char> LyingBmp() {
  auto bytes = testpic::BmpFile(8, 8, 24, false, Plain(kWhite));
  // A bitmap keeps its width low byte first from offset 18. With 8 there and 0x10 in the next
  // byte, it reads 8 + 16 * 256 = 4104.
  bytes[19] = 0x10;  // width 4104: the pixels end long before
  return bytes;
}

// Works on its own copy, so the caller's bytes stay whole. keep must not exceed the size, because
// resize would then add zeros instead of cutting.
std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// One damaged file: the name to save it under, its content, and a part of the message that the
// program must give for it.
struct BrokenPicture {
  std::string name;
  std::vector<unsigned char> bytes;
  std::string reason;
};

std::vector<BrokenPicture> BrokenPictures() {
#ifdef _WIN32
  // The header that makes JPEG files is not included on Windows, so a sample picture is cut there
  // instead.
  const auto jpeg = testpic::ReadFile(DRAVIK_SAMPLES_DIR "/harbour.jpg");
#else
  const auto jpeg = testpic::JpegFile(256, 256, testpic::Distinct);
#endif
  // huge.png has a header and no pixels, so the size limit has to be applied to the stated
  // dimensions: at 3 bytes a pixel they would need 30 GB. text.jpg has a picture's extension but
  // plain text inside, so the content must decide.
  return {
      {"cut.jpg", Cut(jpeg, jpeg.size() / 2), "truncated JPEG: the file ends before the picture does"},
      {"cut.png", Cut(testpic::ReadFile(DRAVIK_SAMPLES_DIR "/badge.png"), 300), "truncated PNG"},
      {"lying.bmp", LyingBmp(), "truncated bitmap"},
      {"huge.png", testpic::PngHeaderOnly(100000, 100000),
       "100000 x 100000 pixels, more than the 1 GiB limit"},
      {"text.jpg",
       {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'},
       "not a BMP, JPEG, PNG, WebP, TIFF, HEIC or AVIF picture"},
      {"empty.png", {}, "not a BMP, JPEG, PNG, WebP, TIFF, HEIC or AVIF picture"},
  };
}

TEST(FailureE2E, ABrokenPictureStopsTheShowAfterWholeFrames) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  for (const BrokenPicture& broken : BrokenPictures()) {
    const std::string path = Saved(broken.name, broken.bytes);
    // Into a file the shell opened: the stream up to the broken picture stays.
    const std::string out = TempPath("broken.y4m");
    // The good picture in front gives 25 frames, one second. The one after the broken picture must
    // add none, because the show stops there.
    const Finished finished = RunProgram({"--pal", "-d", "1", good, path, good}, StdoutTo::File(out));
    // Separates a program that ended by itself with a status from one that was ended by a signal.
    EXPECT_TRUE(finished.exited);
    EXPECT_EQ(finished.status, 1) << broken.name;
    EXPECT_TRUE(Mentions(finished.errors, path + ": ")) << finished.errors;
    EXPECT_TRUE(Mentions(finished.errors, broken.reason)) << finished.errors;
    const Stream stream = FramedFile(out);
    EXPECT_TRUE(stream.Whole());
    EXPECT_EQ(stream.Frames(), 25u) << broken.name;
  }
}

// A skipped picture's time shows the background, first, last or between
// others, so that the show keeps its length.
TEST(FailureE2E, KeepGoingSkipsBrokenPicturesWithAWarningAndKeepsTheirTime) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  const std::string lying = Saved("lying.bmp", LyingBmp());
  const std::string out = TempPath("skipped.y4m");
  // Five pictures of 0.2 s are 5 frames each, 25 together, with broken ones first, in the middle
  // and last.
  const Finished finished = RunProgram({"--keep-going", "--pal", "--background", "#0000FF", "-d", "0.2", "-o",
                                        out, lying, good, lying, good, lying});
  EXPECT_EQ(finished.status, 0) << finished.errors;
  EXPECT_TRUE(Mentions(finished.errors, "warning: skipped " + lying)) << finished.errors;
  const Stream stream = FramedFile(out);
  ASSERT_EQ(stream.Frames(), 25u);
  for (size_t frame = 0; frame < 25; ++frame) {
    // Good pictures stand at the odd positions: frame 7 is in slot 1 and white, frame 12 in slot 2
    // and blue.
    const bool shown = (frame / 5) % 2 == 1;
    EXPECT_TRUE(Near(stream.At(frame, 360, 240), YcbcrOf(shown ? kWhite : testpic::Rgb{0, 0, 255}))) << frame;
  }

  // With no readable picture at all, --keep-going still ends in failure.
  const Finished none = RunProgram({"--keep-going", "-o", out, lying});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(Mentions(none.errors, "no picture could be read")) << none.errors;
}

TEST(FailureE2E, AReaderThatLeavesEndsTheProgramWithAMessageNotASignal) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  // 60 seconds are 1500 frames of 622080 bytes, over 900 MB. That is far more than a pipe holds,
  // so the program is still writing when the reader leaves.
  Running running({"--pal", "-d", "60", good}, StdoutTo::Pipe());
  // Reading first makes sure that the stream has begun before the pipe is closed.
  EXPECT_EQ(running.ReadStdout(1000).size(), 1000u);
  running.CloseStdout();
  const Finished finished = running.Wait();
  ASSERT_TRUE(finished.exited) << "ended by a signal";
  EXPECT_EQ(finished.status, 1);
  EXPECT_TRUE(Mentions(finished.errors, "cannot write to standard output: the reader closed the pipe"))
      << finished.errors;
  // The writer's own count, exact into pipes on both systems.
  EXPECT_TRUE(Mentions(finished.errors, " whole frame")) << finished.errors;
  EXPECT_FALSE(Mentions(finished.errors, "at least ")) << finished.errors;
  EXPECT_FALSE(Mentions(finished.errors, "up to ")) << finished.errors;
  EXPECT_FALSE(Mentions(finished.errors, "system error")) << finished.errors;
}

TEST(FailureE2E, AFullDiskEndsTheProgramWithAMessage) {
  // /dev/full is a Linux device on which writes fail as on a full disk. Systems without it skip
  // the test.
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  const Finished finished = RunProgram({"--pal", "-o", "/dev/full", good});
  ASSERT_TRUE(finished.exited);
  EXPECT_EQ(finished.status, 1);
  EXPECT_TRUE(Mentions(finished.errors, "the disk is full")) << finished.errors;
}

TEST(FailureE2E, UnusableCommandLinesCreateNoOutput) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  const std::string out = TempPath("never.y4m");
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  // Each line has one thing wrong with it. The width must be even because two pixels share each
  // colour sample.
  const Case cases[] = {
      {{"--size", "721x576", "-o", out, good}, "the width must be even"},
      {{"--size", "30000x30000", "-o", out, good}, "too large"},
      {{"--interlaced", "yes", "-o", out, good}, "--interlaced"},
      {{"-o", out}, "no pictures"},
  };
  for (const Case& c : cases) {
    const Finished finished = RunProgram(c.args);
    EXPECT_EQ(finished.status, 2) << c.reason;
    EXPECT_TRUE(Mentions(finished.errors, c.reason)) << finished.errors;
    EXPECT_FALSE(FileExists(out));
  }
  // A folder that does not exist is a failure to open the output, not a misuse of the options, so
  // the status is 1 and not 2.
  const Finished nowhere = RunProgram({"-o", TempPath("no/such/folder/out.y4m"), good});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_TRUE(Mentions(nowhere.errors, "no/such/folder/out.y4m: ")) << nowhere.errors;
}

#ifndef _WIN32
// The controlling side of a new pseudo-terminal; the program gets its other side.
struct Terminal {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  int controller = posix_openpt(O_RDWR | O_NOCTTY);
  std::string Path() const { return ptsname(controller); }
  // Must succeed before the program is given Path, since the other side cannot be opened until it
  // is unlocked. The checks stop at the first failure, so an invalid descriptor is not passed on.
  bool Ready() { return controller >= 0 && grantpt(controller) == 0 && unlockpt(controller) == 0; }
  // Closing this side ends the terminal, so the object has to outlive the program run and the call
  // to Output.
  ~Terminal() { close(controller); }
  // What the program wrote to it so far.
  std::string Output() {
    std::string text;
    // Without this, read would wait for more text once the terminal is drained. With it, read
    // returns -1 and the loop ends. Call Output after the program has finished, or later text is
    // missed.
    fcntl(controller, F_SETFL, O_NONBLOCK);
    char block[4096];
    ssize_t got;
    while ((got = read(controller, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(got));
    return text;
  }
};

TEST(TerminalE2E, RefusesToWriteVideoToATerminal) {
  Terminal terminal;
  ASSERT_TRUE(terminal.Ready());
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  const Finished finished = RunProgram({good}, StdoutTo::File(terminal.Path()));
  EXPECT_EQ(finished.status, 2);
  EXPECT_TRUE(Mentions(finished.errors, "standard output is a terminal")) << finished.errors;
  // With standard error on the terminal too: the refusal, and no progress line before it.
  Running running({"--pal", "-d", "1", good}, StdoutTo::File(terminal.Path()), terminal.Path());
  EXPECT_EQ(running.Wait().status, 2);
  // Standard error went to the terminal in this run, so the message is read from there and not
  // from Finished.
  const std::string shown = terminal.Output();
  EXPECT_TRUE(Mentions(shown, "standard output is a terminal")) << shown;
  // "pictures" is a word of the progress line, as in "2/2 pictures".
  EXPECT_FALSE(Mentions(shown, "pictures")) << shown;
}

TEST(TerminalE2E, RefusesAnOutputNamedThatIsATerminal) {
  Terminal terminal;
  ASSERT_TRUE(terminal.Ready());
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  Running running({"--pal", "-d", "1", "-o", terminal.Path(), good}, {}, terminal.Path());
  EXPECT_EQ(running.Wait().status, 2);
  const std::string shown = terminal.Output();
  EXPECT_TRUE(Mentions(shown, terminal.Path() + " is a terminal")) << shown;
  EXPECT_FALSE(Mentions(shown, "pictures")) << shown;  // no progress line, no stream
  // YUV4MPEG2 opens the video stream's header, so finding it would mean that video had reached the
  // terminal.
  EXPECT_FALSE(Mentions(shown, "YUV4MPEG2")) << shown;
}

TEST(TerminalE2E, ProgressLineOnlyOnATerminalAndNotWhenQuiet) {
  const std::string good = PlainBmp("good.bmp", 64, 48, kWhite);
  for (bool quiet : {false, true}) {
    // A new terminal for each run keeps the first run's progress line out of the quiet run's
    // output.
    Terminal terminal;
    ASSERT_TRUE(terminal.Ready());
    // Two pictures of 2 seconds at 25 frames a second make the 100 frames expected below.
    std::vector<std::string> args = {"--pal", "-d", "2", "-o", TempPath("progress.y4m"), good, good};
    if (quiet) args.insert(args.begin(), "-q");
    Running running(args, {}, terminal.Path());
    const int status = running.Wait().status;
    const std::string shown = terminal.Output();
    EXPECT_EQ(status, 0) << shown;
    if (quiet) {
      EXPECT_EQ(shown, "");
    } else {
      EXPECT_TRUE(Mentions(shown, "2/2 pictures  100/100 frames")) << shown;
    }
  }
  // Standard error collected in a file, not a terminal: no progress line.
  EXPECT_EQ(RunProgram({"--pal", "-d", "2", "-o", TempPath("progress.y4m"), good}).errors, "");
}
#endif

}  // namespace
}  // namespace e2e

#ifdef _WIN32
namespace e2e {
namespace {

// This build has no encoder: it shows the pipe into ffmpeg instead.
TEST(FailureE2E, TheConsoleByNameIsRefusedAsATerminal) {
  const std::string picture = PlainBmp("white.bmp", 64, 48, testpic::Rgb{255, 255, 255});
  // The console's names count in either case, and con.y4m shows that an extension does not turn
  // the name into a file.
  for (const char* name : {"CON", "conout$", "con.y4m"}) {
    const Finished finished = RunProgram({"--pal", "-d", "0.04", "-o", name, picture});
    EXPECT_EQ(finished.status, 2) << name << ": " << finished.errors;
    EXPECT_TRUE(Mentions(finished.errors, std::string(name) + " is a terminal")) << finished.errors;
  }
}

TEST(FailureE2E, ANamedPipeIsWrittenIntoAsAPipe) {
  // The process id and tick count keep pipe names apart between test runs on the same machine.
  const std::string name = "\\\\.\\pipe\\dravik-e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount());
  // The test's end is for reading and allows one instance, with an input buffer of 64 KiB, much
  // less than a frame.
  const HANDLE pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                                       1 << 16, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  std::string received;
  // RunProgram returns after the program has ended, and the program would block on a full buffer,
  // so the pipe must be read from another thread.
  std::thread reader([&] {
    // The program may connect between the pipe's creation and this call. ERROR_PIPE_CONNECTED
    // reports that case, and it counts as connected.
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    char block[65536];
    DWORD got = 0;
    while (ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) received.append(block, got);
  });
  const std::string picture = PlainBmp("white.bmp", 64, 48, testpic::Rgb{255, 255, 255});
  const Finished finished = RunProgram({"--pal", "-d", "0.04", "-o", name, picture});
  if (finished.status != 0) {  // let the reader go
    // If the program failed before opening the pipe, the reader still waits for a connection, and
    // join would hang. Connecting and closing again releases it.
    const HANDLE client = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
  }
  // The thread uses both the pipe and received, so it must end before the handle is closed and the
  // text examined.
  reader.join();
  CloseHandle(pipe);
  EXPECT_EQ(finished.status, 0) << finished.errors;
  EXPECT_EQ(received.compare(0, 10, "YUV4MPEG2 "), 0);
  // The 6 bytes are "FRAME" and its newline. The picture has full-size luma and two quarter-size
  // colour planes: 720 * 576 * 3 / 2 = 622080 bytes.
  EXPECT_EQ(received.size(), received.find('\n') + 1 + 6 + 720 * 576 * 3 / 2);  // the header and one frame
}

TEST(FailureE2E, AFinishedVideoIsRefusedWithThePipeIntoFfmpeg) {
  const std::string picture = PlainBmp("white.bmp", 64, 48, testpic::Rgb{255, 255, 255});
  const std::string video = TempPath("show.mp4");
  const Finished finished = RunProgram({"-d", "0.1", "-o", video, picture});
  EXPECT_EQ(finished.status, 2);
  // The refusal must offer a command that pipes the stream into ffmpeg.exe, and no video file may
  // be left behind.
  EXPECT_NE(finished.errors.find("| ffmpeg.exe -i -"), std::string::npos) << finished.errors;
  EXPECT_FALSE(FileExists(video));
}

}  // namespace
}  // namespace e2e
#endif
