/*
 * Checks how ParseOptions turns captions, caption styles and title cards into the show's spec,
 * from list lines as well as from command-line options. List tests go through ParseWithList, which
 * supplies the list text from memory; the option test calls the parser directly. Accepted input is
 * compared field by field, while refused input must throw a UsageError whose text contains the
 * expected reason.
 */
#include <gtest/gtest.h>

#include <map>

#include "options.h"

namespace cli {
namespace {

// The callback ignores the path it is asked for and returns the list text, so no file is needed.
// The directory in "dir/show.txt" still matters: picture paths from the list come out under
// "dir/".
Options ParseWithList(const std::string& list, std::vector<std::string> args = {}) {
  args.insert(args.end(), {"--list", "dir/show.txt"});
  return ParseOptions(args, [&](const std::string&) { return list; });
}

TEST(CaptionOptions, ListLinesCarryQuotedCaptionsStylesAndTitleCards) {
  // Two layers of escapes: the C++ literal's \\\" reaches the parser as \" and becomes a plain
  // quote, and its \\n arrives as a backslash and an n, which the parser makes a line break.
  const Options o = ParseWithList(
      "harbour.jpg 4 caption=\"Harbour at \\\"dawn\\\"\\nsecond line\" motion=zoom-in\n"
      "with space.jpg caption=\"a b  c\" caption-style=size=8,position=top\n"
      "title \"Our summer\" 3 background=#102030 fade-in=1\n"
      "title \"Credits \\\\ and \\\"more\\\"\"\n");
  ASSERT_EQ(o.spec.pictures.size(), 4u);
  const auto& harbour = o.spec.pictures[0];
  EXPECT_EQ(harbour.path, "dir/harbour.jpg");
  EXPECT_EQ(harbour.durationMicros, 4 * kMicrosPerSecond);
  EXPECT_EQ(harbour.caption.text, "Harbour at \"dawn\"\nsecond line");
  EXPECT_TRUE(harbour.motion.preset.has_value());
  const auto& spaced = o.spec.pictures[1];
  // An unquoted path may hold spaces; here it runs up to the first option.
  EXPECT_EQ(spaced.path, "dir/with space.jpg");
  EXPECT_EQ(spaced.caption.text, "a b  c");
  EXPECT_EQ(spaced.caption.style.size, 8.0);
  EXPECT_EQ(spaced.caption.style.anchor, 8);
  const auto& title = o.spec.pictures[2];
  EXPECT_TRUE(title.caption.titleCard);
  EXPECT_EQ(title.caption.text, "Our summer");
  EXPECT_EQ(title.durationMicros, 3 * kMicrosPerSecond);
  // Colours are stored with red in the lowest byte, so #102030 becomes 0x302010.
  EXPECT_EQ(title.caption.background, 0x302010u);
  EXPECT_TRUE(title.motion.fadeInMicros.has_value());
  EXPECT_EQ(o.spec.pictures[3].caption.text, "Credits \\ and \"more\"");
  // A duration left out stays unset, so it can be told from one that was given.
  EXPECT_FALSE(o.spec.pictures[3].durationMicros.has_value());
}

TEST(CaptionOptions, ShowOptionsAndTitlesAtEitherEnd) {
  // Without --list nothing has to be read, so the reader callback can be null. Commas separate the
  // style entries, and the space in the font name is part of its value.
  const Options o =
      ParseOptions({"--caption", "Holiday", "--caption-style", "font=DejaVu Serif,colour=#FF8000,margin=2",
                    "--caption-from", "date", "--date-format", "%d %B %Y", "--subtitles", "s.srt", "--title",
                    "Hello", "--end-title", "The end", "a.jpg", "b.jpg"},
                   nullptr);
  EXPECT_EQ(o.spec.captions.text, "Holiday");
  EXPECT_EQ(o.spec.captions.style.font, "DejaVu Serif");
  EXPECT_EQ(o.spec.captions.style.colour, 0x0080FFu);
  EXPECT_EQ(o.spec.captions.style.margin, 2.0);
  EXPECT_EQ(o.spec.captions.from, dravik::show::CaptionSource::kDate);
  EXPECT_EQ(o.spec.captions.dateFormat, "%d %B %Y");
  EXPECT_EQ(o.spec.captions.subtitles, "s.srt");
  // Two pictures and a title card at either end make four, which puts a.jpg at index 1.
  ASSERT_EQ(o.spec.pictures.size(), 4u);
  EXPECT_TRUE(o.spec.pictures.front().caption.titleCard);
  EXPECT_EQ(o.spec.pictures.front().caption.text, "Hello");
  EXPECT_EQ(o.spec.pictures[1].path, "a.jpg");
  EXPECT_EQ(o.spec.pictures.back().caption.text, "The end");
}

TEST(CaptionOptions, RefusesWithTheLineAndTheReason) {
  struct Case {
    std::string list;
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {"a.jpg caption=\"open\n", {}, "line 1: caption=\"open: the quote that starts"},
      {"a.jpg caption=\"bad \\q\"\n", {}, "\\q is no escape"},
      {"a.jpg caption-style=size=90\n", {}, "size=90: give 0.5 to 50"},
      {"a.jpg caption-style=position=middle\n", {}, "position=middle: give bottom"},
      {"a.jpg caption-style=weight=bold\n", {}, "unknown style weight"},
      {"a.jpg caption-style=colour=red\n", {}, "give a colour as #RRGGBB"},
      {"a.jpg background=#000000\n", {}, "background= is for title lines"},
      {"\n\ntitle \"x 3\n", {}, "line 3: the quote that starts"},
      {"title \"x\" soon\n", {}, "'soon' is not a duration"},
      {"title \"x\" caption=\"y\"\n", {}, "not caption="},
      {"a.jpg\n", {"--caption-from", "exif"}, "--caption-from exif: give date, name or description"},
      {"a.jpg\n", {"--caption-style", "outline"}, "'outline' is not KEY=VALUE"},
  };
  for (const Case& c : cases) {
    try {
      ParseWithList(c.list, c.args);
      // Reached only when parsing succeeds, which is the failure here.
      ADD_FAILURE() << c.list << " was accepted";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace cli
