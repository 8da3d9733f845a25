/*
 * Feeds command lines and in-memory list files to the option parser and checks the settings, or
 * the text of the refusal, that come out. Parse supplies the list texts from a map, so no list is
 * read from disk. Settings for the whole show are checked apart from those on a picture's own
 * line, since a line that says nothing has to leave its picture's settings unset. The last tests
 * cover name order, picture extensions and seeded shuffles, which need no command line.
 */
#include "options.h"

#include "folders.h"
#include "show/motion_show.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace cli {
namespace {

// A path that is not in lists throws, as a failed read would. The parser has to turn that into a
// UsageError that names the list: the refusal cases expect "missing.txt: No such file".
Options Parse(std::vector<std::string> args, std::map<std::string, std::string> lists = {}) {
  return ParseOptions(args, [&](const std::string& path) {
    auto found = lists.find(path);
    if (found == lists.end()) throw std::runtime_error("No such file or directory");
    return found->second;
  });
}

// 25 frames a second opens as PAL with 576 lines, whether it comes from --pal, 25 or 50/2, and
// 30000/1001 opens as NTSC. The other rates here open as kRate and get 720x480 unless --size is
// given.
TEST(Options, RateSelectsOpeningHeaderRateAndDefaultSize) {
  struct Case {
    std::vector<std::string> args;
    Opening opening;
    FrameRate rate;
    Size frame;
  };
  // Rates are fractions in lowest terms: 12.5 is 25/2 and 999.999 is 999999/1000. In the last case
  // a width of 718 is even, so it is accepted, yet the frame becomes 720 wide.
  const Case cases[] = {
      {{"a.jpg"}, Opening::kNtsc, {30000, 1001}, {720, 480}},
      {{"--pal", "a.jpg"}, Opening::kPal, {25, 1}, {720, 576}},
      {{"--fps", "25", "a.jpg"}, Opening::kPal, {25, 1}, {720, 576}},
      {{"--fps=29.97", "a.jpg"}, Opening::kNtsc, {30000, 1001}, {720, 480}},
      {{"--fps", "24", "--size", "1280x720", "a.jpg"}, Opening::kRate, {24, 1}, {1280, 720}},
      {{"--fps", "24000/1001", "a.jpg"}, Opening::kRate, {24000, 1001}, {720, 480}},
      // Decimals of the film rates mean them; others are taken as written.
      {{"--fps", "23.976", "a.jpg"}, Opening::kRate, {24000, 1001}, {720, 480}},
      {{"--fps", "59.94", "a.jpg"}, Opening::kRate, {60000, 1001}, {720, 480}},
      {{"--fps", "12.5", "a.jpg"}, Opening::kRate, {25, 2}, {720, 480}},
      {{"--fps", "0.001", "a.jpg"}, Opening::kRate, {1, 1000}, {720, 480}},
      {{"--fps", "999.999", "a.jpg"}, Opening::kRate, {999999, 1000}, {720, 480}},
      {{"--fps", "50/2", "a.jpg"}, Opening::kPal, {25, 1}, {720, 576}},
      // One rate given twice is that rate.
      {{"--pal", "--fps", "25", "--pal", "a.jpg"}, Opening::kPal, {25, 1}, {720, 576}},
      {{"--fps", "24", "--fps", "24/1", "a.jpg"}, Opening::kRate, {24, 1}, {720, 480}},
      {{"--size", "718x400", "a.jpg"}, Opening::kNtsc, {30000, 1001}, {720, 400}},
  };
  for (const Case& c : cases) {
    const Options o = Parse(c.args);
    EXPECT_EQ(o.spec.opening, c.opening) << c.args[0];
    EXPECT_EQ(o.spec.rate.num, c.rate.num) << c.args[0];
    EXPECT_EQ(o.spec.rate.den, c.rate.den) << c.args[0];
    EXPECT_EQ(o.spec.frame, c.frame) << c.args[0];
  }
}

TEST(Options, PicturesDurationsAndSettings) {
  const Options o = Parse({"-o",           "show.y4m",    "--pal",         "-d",     "2.5",
                           "a.jpg",        "title.png@3", "mail@home.bmp", "--list", "dir/show.txt",
                           "--background", "#102030",     "--fit",         "center", "--interlaced",
                           "bff",          "--aspect",    "16:9",          "--raw",  "-q",
                           "--keep-going"},
                          {{"dir/show.txt", "# comment\nx.jpg 1.5\n\n/abs/y.png\nwith space.jpg@2\r\n"}});
  EXPECT_EQ(o.spec.output, "show.y4m");
  EXPECT_EQ(o.spec.defaultDurationMicros, 2500000);
  // Three from the command line, then three from the list. The comment line and the empty line add
  // none.
  ASSERT_EQ(o.spec.pictures.size(), 6u);
  EXPECT_EQ(o.spec.pictures[0].path, "a.jpg");
  // A picture without its own time stays unset; the 2.5 seconds of -d are held once, in
  // defaultDurationMicros.
  EXPECT_FALSE(o.spec.pictures[0].durationMicros);
  EXPECT_EQ(o.spec.pictures[1].path, "title.png");
  EXPECT_EQ(o.spec.pictures[1].durationMicros, 3000000);
  // What follows the @ is not a number, so the whole argument is the file name.
  EXPECT_EQ(o.spec.pictures[2].path, "mail@home.bmp");
  // A relative name in a list starts from the list's folder, while /abs/y.png below stays as
  // written.
  EXPECT_EQ(o.spec.pictures[3].path, "dir/x.jpg");
  EXPECT_EQ(o.spec.pictures[3].durationMicros, 1500000);
  EXPECT_EQ(o.spec.pictures[4].path, "/abs/y.png");
  EXPECT_EQ(o.spec.pictures[5].path, "dir/with space.jpg");
  // The line ends in CR LF; a CR left on it would spoil the number after the @.
  EXPECT_EQ(o.spec.pictures[5].durationMicros, 2000000);
  // The text has red first, but the stored value has red in its lowest byte, so #102030 becomes
  // 0x302010.
  EXPECT_EQ(o.spec.background, 0x302010u);
  EXPECT_EQ(o.spec.fit, FitMode::kCenter);
  EXPECT_EQ(o.spec.scan, Scan::kBottomFieldFirst);
  // 118/81 is 1.457, not the 16 / 9 * 576 / 720 = 1.422 of a picture across all 720 columns. With
  // this pixel shape, 16:9 spans 1024 / 1.457, about 703 columns.
  EXPECT_EQ(o.spec.sampleAspect.num, 118);
  EXPECT_EQ(o.spec.sampleAspect.den, 81);
  EXPECT_TRUE(o.spec.raw && o.quiet && o.spec.keepGoing);
}

TEST(Options, MotionForTheShowAndForEachListedPicture) {
  using dravik::show::Curve;
  using dravik::show::Preset;
  // The first list line has to come apart into the name "a b.jpg" with its blank, 3 seconds and
  // three settings. The second gives its time with an @ instead, and the third is a bare name.
  const Options o =
      Parse({"--crossfade", "1", "--fade-in=0.5", "--fade-out", "2", "--motion", "auto", "--curve", "smooth",
             "--start", "fill@top", "--end", "80%@25%,75%", "--threads", "1", "--list", "l.txt", "b.jpg"},
            {{"l.txt",
              "a b.jpg 3 crossfade=0 motion=zoom-out end=800x450+10+20\n"
              "c.png@2 fade-in=1 curve=delayed\nd.jpg\n"}});
  const auto& show = o.spec.motion;
  EXPECT_EQ(show.crossfadeMicros, 1000000);
  EXPECT_EQ(show.fadeInMicros, 500000);
  EXPECT_EQ(show.fadeOutMicros, 2000000);
  EXPECT_EQ(show.preset, Preset::kAuto);
  EXPECT_EQ(show.curve, Curve::kSmooth);
  // Ends the test here if either window is missing, because both are dereferenced below.
  ASSERT_TRUE(show.start && show.end);
  EXPECT_EQ(show.start->kind, dravik::show::WindowSpec::Kind::kFill);
  // The percentages after the @ go across first and then down, and are kept as fractions: 75% is
  // 0.75.
  EXPECT_DOUBLE_EQ(show.end->anchorY, 0.75);
  EXPECT_EQ(o.spec.renderThreads, 1);

  // The three pictures of the list come before b.jpg because --list stands before it on the
  // command line.
  ASSERT_EQ(o.spec.pictures.size(), 4u);
  const auto& a = o.spec.pictures[0];
  EXPECT_EQ(a.path, "a b.jpg");
  EXPECT_EQ(a.durationMicros, 3000000);
  // The picture holds the 0 from its own line, beside the 1 second set for the show.
  EXPECT_EQ(a.motion.crossfadeMicros, 0);
  EXPECT_EQ(a.motion.preset, Preset::kZoomOut);
  ASSERT_TRUE(a.motion.end);
  EXPECT_DOUBLE_EQ(a.motion.end->width, 800);
  const auto& c = o.spec.pictures[1];
  EXPECT_EQ(c.path, "c.png");
  EXPECT_EQ(c.durationMicros, 2000000);
  EXPECT_EQ(c.motion.fadeInMicros, 1000000);
  EXPECT_EQ(c.motion.curve, Curve::kDelayed);
  // d.jpg has no settings on its line. The show's motion must not be copied into it, or Any would
  // be true.
  EXPECT_FALSE(o.spec.pictures[2].motion.Any());
}

// Names with blanks before "@SECONDS", a name with '=' alone on its line,
// and lines ended by CR alone, as old Mac editors save them.
TEST(Options, ListLinesAsTheyAreWritten) {
  // The text mixes lone CR with CR LF. It makes five lines, one of them empty between two CRs, and
  // so four pictures; CR LF must count as one line end.
  const Options o =
      Parse({"--list", "dir/l.txt"},
            {{"dir/l.txt", "my photo.jpg@2.5\rholiday pic@3 motion=pan\r\rA=B.jpg\r\nlast.png 1"}});
  ASSERT_EQ(o.spec.pictures.size(), 4u);
  EXPECT_EQ(o.spec.pictures[0].path, "dir/my photo.jpg");
  EXPECT_EQ(o.spec.pictures[0].durationMicros, 2500000);
  EXPECT_EQ(o.spec.pictures[1].path, "dir/holiday pic");
  EXPECT_EQ(o.spec.pictures[1].durationMicros, 3000000);
  EXPECT_EQ(o.spec.pictures[1].motion.preset, dravik::show::Preset::kPan);
  EXPECT_EQ(o.spec.pictures[2].path, "dir/A=B.jpg");
  EXPECT_FALSE(o.spec.pictures[2].durationMicros);
  EXPECT_EQ(o.spec.pictures[3].path, "dir/last.png");
  EXPECT_EQ(o.spec.listFiles, std::vector<std::string>{"dir/l.txt"});
}

TEST(Options, TransitionsForTheShowAndForTheChangeIntoAListedPicture) {
  using dravik::show::Transition;
  const Options o =
      Parse({"--transition", "random", "--seed", "42", "--transition-time", "0.5", "--softness", "0",
             "--luma", "map.png", "--invert", "--dip-colour", "#FF8000", "--list", "dir/l.txt"},
            {{"dir/l.txt",
              "a.jpg\n"
              "b.jpg 3 transition=luma luma=grey.bmp invert=no softness=0.1 transition-time=2\n"
              "c.jpg transition=dip dip-colour=#000010\n"}});
  const auto& show = o.spec.motion;
  EXPECT_EQ(show.transition, Transition::kRandom);
  EXPECT_EQ(o.spec.seed, 42u);
  EXPECT_EQ(show.transitionMicros, 500000);
  EXPECT_EQ(show.softness, 0.0);
  // A map named on the command line keeps its path as written; only the one from the list gets the
  // list's folder in front.
  EXPECT_EQ(show.lumaPath, "map.png");
  EXPECT_EQ(show.invert, true);
  EXPECT_EQ(show.dipColour, 0x0080FFu);
  ASSERT_EQ(o.spec.pictures.size(), 3u);
  const auto& b = o.spec.pictures[1].motion;
  EXPECT_EQ(b.transition, Transition::kLuma);
  EXPECT_EQ(b.lumaPath, "dir/grey.bmp");  // from the list's folder, as pictures
  // The show says --invert and this line says no; the change into b.jpg must hold the answer of
  // its own line.
  EXPECT_EQ(b.invert, false);
  EXPECT_EQ(b.softness, 0.1);
  EXPECT_EQ(b.transitionMicros, 2000000);
  EXPECT_EQ(o.spec.pictures[2].motion.dipColour, 0x100000u);
  // Any has to take in the transition settings too, as this line sets nothing else.
  EXPECT_TRUE(o.spec.pictures[2].motion.Any());
}

TEST(Options, BlindsTakeTheBandsOfTheirLineElseOfTheShow) {
  const Options o = Parse({"--transition", "blinds-vertical", "--bands", "4", "--list", "l.txt"},
                          {{"l.txt", "a.jpg\nb.jpg\nc.jpg bands=25\n"}});
  // There is one entry for each picture, and entry 1 is the change into the second. b.jpg has no
  // bands on its line and takes the 4 of the show, while c.jpg keeps its 25. With neither given,
  // as in the last check, the count is kDefaultBands.
  const std::vector<dravik::show::Change> changes = dravik::show::ResolveChanges(o.spec);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[1].bands, 4);
  EXPECT_EQ(changes[2].bands, 25);
  EXPECT_EQ(dravik::show::ResolveChanges(Parse({"--transition", "blinds-vertical", "a", "b"}).spec)[1].bands,
            dravik::show::kDefaultBands);
}

TEST(Options, HelpNamesEveryTransition) {
  const std::string help = UsageText();
  // The names come from the same library that defines the transitions, so one that is added there
  // but left out of the help fails here.
  for (const std::string& name : dravik::show::TransitionNames()) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
}

// A case passes when Parse throws a UsageError whose text contains the reason. Reasons are
// fragments, so the wording around them may change, but the words quoted in the table may not.
TEST(Options, RefusesUnusableCommandLinesWithAReason) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  // Several cases sit just past a limit: 1000001 and 1000000.5 seconds against 1000000, 7 decimals
  // against 6, 1001 bands, 10001 loops. The number of twenty nines is more than 64 bits hold,
  // about 1.8 * 10^19, so it must be refused and not wrap round to a small value. 24 and 23.976
  // clash because the second means 24000/1001.
  const Case cases[] = {
      {{}, "no pictures"},
      {{"--size", "721x576", "a"}, "width must be even"},
      {{"--size", "720x575", "a"}, "height must be even"},
      {{"--size", "0x576", "a"}, "WIDTHxHEIGHT"},
      {{"--size", "-720x576", "a"}, "WIDTHxHEIGHT"},
      {{"--size", "30000x30000", "a"}, "too large"},
      {{"--pal", "--ntsc", "a"}, "choose one frame rate"},
      {{"--fps", "24", "--fps", "23.976", "a"}, "choose one frame rate"},
      {{"--fps", "0", "a"}, "--fps 0"},
      {{"--fps", "abc", "a"}, "--fps abc"},
      {{"--interlaced", "yes", "a"}, "tff"},
      {{"-d", "-1", "a"}, "give seconds"},
      {{"-d", "1.1234567", "a"}, "-d 1.1234567: at most 6 decimals"},
      {{"-d", "1000001", "a"}, "-d 1000001: at most 1000000 seconds"},
      {{"a.jpg@1000000.5"}, "a.jpg@1000000.5: '1000000.5' is not a duration: at most 1000000 seconds"},
      {{"--fade-out", "99999999999999999999", "a"}, "at most 1000000 seconds"},
      {{"--list", "long.txt"}, "long.txt line 1: '2000000' is not a duration: at most 1000000 seconds"},
      {{"--background", "#12345", "a"}, "#RRGGBB"},
      {{"--fit", "zoom", "a"}, "letterbox, center or stretch"},
      {{"--aspect", "wide", "a"}, "4:3 or 16:9"},
      {{"--list", "missing.txt", "a"}, "missing.txt: No such file"},
      {{"-o"}, "-o needs a value"},
      {{"--raw=1", "a"}, "takes no value"},
      {{"--frobnicate", "a"}, "unknown option --frobnicate"},
      {{"--crossfade", "1s", "a"}, "--crossfade 1s: give seconds"},
      {{"--motion", "spin", "a"}, "zoom-in, zoom-out, pan, auto or none"},
      {{"--curve", "bouncy", "a"}, "linear, smooth or delayed"},
      {{"--start", "120", "a"}, "PERCENT%"},
      {{"--threads", "-1", "a"}, "--threads -1"},
      {{"--sort", "size", "a"}, "--sort size: give name, date or none"},
      {{"--shuffle", "-3", "a"}, "--shuffle -3: give a seed"},
      {{"--shuffle", "99999999999999999999", "a"}, "give a seed"},
      {{"--loop", "0", "a"}, "--loop 0: give how many times"},
      {{"--loop", "10001", "a"}, "1 to 10000"},
      {{"--dry-run=1", "a"}, "takes no value"},
      {{"--list", "bad.txt"}, "bad.txt line 3: motion=spin: give zoom-in"},
      {{"--list", "unknown.txt"}, "line 1: unknown setting 'zoom' (crossfade, fade-in"},
      {{"--list", "case.txt"}, "case.txt line 2: unknown setting 'Motion' (settings are lower case)"},
      {{"--list", "twice.txt"}, "twice.txt line 1: motion is given twice"},
      {{"--list", "zero.txt"}, "zero.txt line 1: a b.jpg@0: a picture must last more than 0 seconds"},
      {{"--list", "bare.txt"}, "line 2: no picture before crossfade=1"},
      {{"--list", "utf16.txt"}, "utf16.txt: the list is UTF-16 text: save it as UTF-8"},
      {{"--list", "utf16be.txt"}, "utf16be.txt: the list is UTF-16 text"},
      {{"--transition", "spin", "a"}, "--transition spin: give one of the transitions"},
      {{"--transition-time", "-1", "a"}, "--transition-time -1: give seconds"},
      {{"--softness", "1.5", "a"}, "--softness 1.5: give a fraction"},
      {{"--softness", "-0.1", "a"}, "--softness -0.1: give a fraction"},
      {{"--bands", "0", "a"}, "--bands 0: give a whole number of slats"},
      {{"--bands", "2.5", "a"}, "--bands 2.5: give a whole number of slats"},
      {{"--bands", "1001", "a"}, "--bands 1001: give a whole number of slats"},
      {{"--dip-colour", "red", "a"}, "#RRGGBB"},
      {{"--seed", "x", "a"}, "--seed x: give a whole number"},
      {{"--invert=yes", "a"}, "takes no value"},
      {{"--list", "transition.txt"}, "transition.txt line 2: transition=wipe: give one of the transitions"},
      {{"--list", "invert.txt"}, "invert.txt line 1: invert=1: give yes or no"},
      {{"--list", "nul.txt"}, "nul.txt line 2: the line holds a NUL byte"},
      {{"--codec", "divx", "-o", "v.mp4", "a"}, "--codec divx: give h264"},
      {{"--bitrate", "fast", "-o", "v.mp4", "a"}, "--bitrate fast: give bits per second"},
      {{"--bitrate", "5k", "-o", "v.mp4", "a"}, "(10k to 1000M)"},
      {{"--quality", "-3", "-o", "v.mp4", "a"}, "--quality -3"},
      {{"--audio-fade", "x", "-o", "v.mp4", "a"}, "--audio-fade x: give seconds"},
      {{"--length", "0", "a"}, "--length 0: give more than 0 seconds"},
      {{"--length", "5", "--fit-to-audio", "--audio", "s.mp3", "-o", "v.mp4", "a"}, "choose one"},
      {{"--dvd", "secam", "-o", "v.mpg", "a"}, "--dvd secam: give pal or ntsc"},
      {{"--dvd", "pal", "--ntsc", "-o", "v.mpg", "a"}, "choose one frame rate"},
      {{"--audio", "s.mp3", "a"}, "--audio is for a finished video"},
      {{"--preset", "fast", "-o", "show.y4m", "a"}, "--preset is for a finished video"},
  };
  const std::map<std::string, std::string> lists = {
      {"bad.txt", "a.jpg\n# fine\nb.jpg 2 motion=spin\n"},
      {"unknown.txt", "a.jpg zoom=2\n"},
      {"case.txt", "a.jpg\nb c.jpg 2 Motion=pan\n"},
      {"twice.txt", "a.jpg motion=pan curve=smooth motion=zoom-in\n"},
      {"zero.txt", "a b.jpg@0\n"},
      {"bare.txt", "a.jpg\n  crossfade=1\n"},
      {"long.txt", "a.jpg 2000000\n"},
      {"utf16.txt", std::string{'\xFF', '\xFE', 'a', '\0', '.', '\0', 'j', '\0'}},
      {"utf16be.txt", std::string{'\xFE', '\xFF', '\0', 'a'}},
      {"transition.txt", "a.jpg\nb.jpg transition=wipe\n"},
      {"invert.txt", "a.jpg invert=1\n"},
      {"nul.txt", std::string("a.jpg\nb.jpg\0.exe 2\n", 18)},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.args, lists);
      // Reached only when Parse returns without throwing. The first case has no arguments at all,
      // so args[0] may not be read for it.
      ADD_FAILURE() << "accepted: " << (c.args.empty() ? "" : c.args[0]);
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

TEST(Options, FinishedVideoSettings) {
  const Options o =
      Parse({"-o", "v.webm", "--codec", "av1", "--quality", "30", "--preset", "6", "--audio", "a.mp3",
             "--audio=b.flac", "--audio-fade", "0.5", "--audio-loop", "--length", "90", "p.jpg"});
  EXPECT_EQ(o.spec.encode.codec, dravik::show::VideoCodec::kAv1);
  EXPECT_EQ(o.spec.encode.quality, 30);
  EXPECT_EQ(o.spec.encode.preset, "6");
  // --audio may be repeated and written with or without the equals sign; the files keep the order
  // in which they were given.
  EXPECT_EQ(o.spec.encode.audio, (std::vector<std::string>{"a.mp3", "b.flac"}));
  EXPECT_EQ(o.spec.encode.audioFadeMicros, kMicrosPerSecond / 2);
  EXPECT_TRUE(o.spec.encode.audioLoop);
  EXPECT_EQ(o.spec.lengthMicros, 90 * kMicrosPerSecond);
  // k stands for a thousand and M for a million, and decimals are scaled with them: 2.5M is
  // 2500000. A bare number is taken as bits per second.
  for (const auto& [text, bits] : std::vector<std::pair<std::string, int64_t>>{
           {"4M", 4000000}, {"800k", 800000}, {"2.5M", 2500000}, {"64000", 64000}}) {
    EXPECT_EQ(Parse({"--bitrate", text, "-o", "v.mkv", "p.jpg"}).spec.encode.bitrate, bits) << text;
  }
  // A DVD standard is its rate, its frame and by default 4:3.
  const Options dvd = Parse({"--dvd", "ntsc", "-o", "dvd.mpg", "p.jpg"});
  EXPECT_EQ(dvd.spec.encode.dvd, dravik::show::DvdStandard::kNtsc);
  EXPECT_EQ(dvd.spec.rate.num, 30000);
  EXPECT_EQ(dvd.spec.frame, (Size{720, 480}));
  // 10/11 is the pixel shape that makes 704 of the 720 columns 4:3, as 4 / 3 * 480 / 704 = 10 /
  // 11.
  EXPECT_EQ(dvd.spec.sampleAspect.num, 10);
  EXPECT_EQ(dvd.spec.sampleAspect.den, 11);
}

TEST(Options, HelpAndVersionNeedNoPictures) {
  EXPECT_TRUE(Parse({"--help"}).showHelp);
  EXPECT_TRUE(Parse({"--version"}).showVersion);
  // After a bare -- the parser stops looking for options, so --pal is a picture's name here.
  EXPECT_EQ(Parse({"--", "--pal"}).spec.pictures[0].path, "--pal");
}

TEST(Options, FolderOrderShuffleLoopAndDryRun) {
  const Options plain = Parse({"a"});
  EXPECT_EQ(plain.order, FolderOrder::kName);
  EXPECT_FALSE(plain.shuffleSeed);
  EXPECT_EQ(plain.loop, 1);
  const Options set =
      Parse({"--sort", "date", "--shuffle=18446744073", "--loop", "3", "--recursive", "--dry-run", "a"});
  EXPECT_EQ(set.order, FolderOrder::kDate);
  // This seed is above 4294967295, so storing it in 32 bits would change it and fail here.
  EXPECT_EQ(set.shuffleSeed, 18446744073u);
  EXPECT_EQ(set.loop, 3);
  EXPECT_TRUE(set.recursive);
  EXPECT_TRUE(set.dryRun);
}

// Runs of digits compare by value, so 2 comes before 10, and letters compare without regard to
// case. x01 before x1 shows that equal values are still put in a fixed order, and "shot 10" before
// "shot10" that a blank comes before a digit.
TEST(Folders, NaturalOrder) {
  // Each name sorts before the next.
  const std::vector<std::vector<std::string>> orders = {
      {"img2.jpg", "img10.jpg", "img100.jpg"},        {"a.jpg", "a1.jpg", "a2b.jpg", "a2c.jpg", "a10.jpg"},
      {"IMG_0009.JPG", "img_0010.jpg", "Img_11.jpg"}, {"x01.png", "x1.png", "x002.png"},
      {"2024/b.jpg", "2024/c.jpg", "2025/a.jpg"},     {"shot 9.heic", "shot 10.heic", "shot10.heic"},
  };
  for (const auto& order : orders) {
    for (size_t i = 0; i + 1 < order.size(); ++i) {
      EXPECT_TRUE(NaturalLess(order[i], order[i + 1])) << order[i] << " < " << order[i + 1];
      // The reverse is tested as well, and a name against itself below, because std::sort needs a
      // strict order: two names that each came before the other would break it.
      EXPECT_FALSE(NaturalLess(order[i + 1], order[i])) << order[i + 1] << " !< " << order[i];
    }
    EXPECT_FALSE(NaturalLess(order[0], order[0]));
  }
}

TEST(Folders, PictureExtensionsInAnyCase) {
  for (const char* name :
       {"a.jpg", "b.JPEG", "c.Png", "d.webp", "e.TIF", "f.tiff", "g.HEIC", "h.heif", "i.avif", "j.bmp"}) {
    EXPECT_TRUE(HasPictureExtension(name)) << name;
  }
  // Only what follows the last dot of the last path part counts: a.jpg.txt ends in .txt, the
  // folder archive.jpg does not make readme a picture, and "jpg" has no dot.
  for (const char* name : {"notes.txt", "jpg", "a.jpg.txt", "archive.jpg/readme", "show.y4m", ".gif"}) {
    EXPECT_FALSE(HasPictureExtension(name)) << name;
  }
}

TEST(Folders, ShuffleIsAPermutationFixedByItsSeed) {
  // The result is later compared with a fixed list of ten, which pins the method of shuffling and
  // not just its repeatability. std::shuffle may give different orders in different standard
  // libraries, and any change of method would give users another order for the same seed.
  const std::vector<size_t> order = ShuffledOrder(10, 42);
  std::vector<size_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  // The sorted copy has to read 0, 1, 2 and so on, which shows that no index is lost or repeated.
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], i);
  EXPECT_EQ(order, ShuffledOrder(10, 42));
  EXPECT_NE(order, ShuffledOrder(10, 43));
  // The same on every system and build.
  EXPECT_EQ(order, (std::vector<size_t>{0, 9, 5, 8, 6, 4, 7, 2, 1, 3}));
  // With nothing to shuffle, a loop that starts at count - 1 would wrap round to a huge size_t, so
  // a count of 0 needs its own check.
  EXPECT_TRUE(ShuffledOrder(0, 1).empty());
  EXPECT_EQ(ShuffledOrder(1, 1), std::vector<size_t>{0});
}

}  // namespace
}  // namespace cli
