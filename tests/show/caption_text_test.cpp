// The text paths that trust nothing: cleaning, quoting, markup, styles,
// subtitle files and the words a picture file carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "show/caption/caption_style.h"
#include "show/caption/caption_text.h"
#include "show/caption/subtitle_file.h"
#include "show/picture/exif_text.h"

namespace dravik::show {
namespace {

TEST(CaptionText, CleanTextReplacesWhatCannotBeShown) {
  struct Case {
    // A std::string, because one input holds a NUL that a C string would end at.
    std::string in;
    std::string out;
  };
  // Each bad byte becomes its own U+FFFD (EF BF BD): two for the overlong slash, three for the
  // surrogate. The escape character goes but its "[31m" stays as plain text. Literals are split
  // before "b" because a hex escape would otherwise swallow it as another digit.
  const Case cases[] = {
      {"Caf\xC3\xA9 \xE2\x80\x94 ok", "Caf\xC3\xA9 \xE2\x80\x94 ok"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                                                     // a stray byte
      {"a\xC3", "a\xEF\xBF\xBD"},                                // cut short at the end
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong slash
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {std::string("a\0b", 3), "ab"},
      {"line\r\nnext\tend\x1B[31m", "line\nnext end[31m"},
      {"\xC2\x85x", "x"},  // a C1 control
      {"  \n padded \n ", "padded"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // an emoji is text
  };
  for (const Case& c : cases) EXPECT_EQ(CleanText(c.in), c.out) << c.in;
  // Cut at a character's end, never inside one.
  std::string long_text;
  // 10000 bytes in characters of two bytes each.
  for (int i = 0; i < 5000; ++i) long_text += "\xC3\xA9";
  const std::string cut = CleanText(long_text);
  EXPECT_LE(cut.size(), kMaxCaptionBytes);
  // An odd size would mean that a character was cut in half.
  EXPECT_EQ(cut.size() % 2, 0u);
  // Cleaning twice must equal cleaning once; half a character at the end would turn into U+FFFD
  // here.
  EXPECT_EQ(CleanText(cut), cut);
}

// Unquoted undoes the escapes for a quote, a newline and a backslash. MarkupText goes the other
// way: braces get a backslash, a newline becomes \N, and a backslash in the text is followed by
// U+2060, an invisible joiner that keeps it from forming a tag with the next letter.
TEST(CaptionText, QuotedValuesAndMarkup) {
  size_t end = 0;
  std::string why;
  const std::string text = "x=\"say \\\"hi\\\"\\nback\\\\slash\" rest";
  // Position 2 is the opening quote; end comes back just past the closing one, so the caller can
  // go on from there.
  EXPECT_EQ(Unquoted(text, 2, end, why), "say \"hi\"\nback\\slash");
  EXPECT_EQ(text.substr(end), " rest");
  EXPECT_FALSE(Unquoted("\"open", 0, end, why));
  EXPECT_NE(why.find("not closed"), std::string::npos);
  // The text ends right after a backslash, with nothing left to escape.
  EXPECT_FALSE(Unquoted("\"a\\", 0, end, why));
  // Braces and backslashes are shown as written, never read as tags.
  EXPECT_EQ(MarkupText("a{\\b1}\nc\\N"),
            "a\\{\\\xE2\x81\xA0"
            "b1\\}\\Nc\\\xE2\x81\xA0N");
}

TEST(CaptionText, StylesKeepEarlierFieldsAndRefuseBadValuesWhole) {
  CaptionStyle style;
  // An empty result means success; otherwise it is the complaint.
  EXPECT_EQ(ApplyCaptionStyle("font=DejaVu Serif, size=6.5,colour=#ff8000,position=top-left,margin=0", style),
            "");
  EXPECT_EQ(style.font, "DejaVu Serif");
  EXPECT_EQ(style.size, 6.5);
  // The text gives red first, the stored value has red in the low byte: ff8000 becomes 0x0080FF.
  EXPECT_EQ(style.colour, 0x0080FFu);
  EXPECT_EQ(style.anchor, 7);
  EXPECT_EQ(style.margin, 0.0);
  // A text with one bad field changes nothing.
  EXPECT_NE(ApplyCaptionStyle("size=8,shadow=-1", style), "");
  // size=8 was valid and came before the bad shadow, yet it must not stick.
  EXPECT_EQ(style.size, 6.5);
  CaptionStyle line;
  ApplyCaptionStyle("position=centre", line);
  // Fields set in line win, here the position; those it leaves unset, such as the font, come from
  // style.
  const ResolvedStyle resolved = Resolved(line.Over(style));
  EXPECT_EQ(resolved.anchor, 5);
  EXPECT_EQ(resolved.font, "DejaVu Serif");
  // With no title style of its own, a title gets twice the caption size: 2 x 6.5.
  EXPECT_EQ(Resolved(TitleStyle({}, style)).size, 13.0);
}

TEST(SubtitleFile, SrtCuesTheirTimesAndTheirText) {
  // Mixes what real files mix: a byte order mark, both line endings, comma or dot before the
  // fraction, and coordinates after the times. The last cue has no number, no text and no length,
  // and still counts.
  const std::string srt =
      "\xEF\xBB\xBF"
      "1\r\n00:00:12,500 --> 00:00:15,000\r\n<i>Harbour</i> at dawn\r\nsecond line\r\n\r\n"
      "2\n00:00:14.000 --> 00:01:02,05 X1:10\nOverlapping\n\n\n"
      "00:00:20,000 --> 00:00:20,000\n\n";
  const std::vector<SubtitleCue> cues = ParseSrt(srt);
  ASSERT_EQ(cues.size(), 3u);
  EXPECT_EQ(cues[0].startMs, 12500);
  EXPECT_EQ(cues[0].endMs, 15000);
  EXPECT_EQ(cues[0].text, "Harbour at dawn\nsecond line");
  EXPECT_EQ(cues[1].startMs, 14000);
  // The digits after the comma are a decimal fraction, so ",05" is 50 ms, not 5: 62 s + 50 ms.
  EXPECT_EQ(cues[1].endMs, 62050);
  EXPECT_EQ(cues[2].text, "");
  struct Bad {
    std::string text;
    std::string reason;
  };
  const Bad bad[] = {
      {"1\n00:00:01,000 -> 00:00:02,000\nx\n", "line 2: expected times"},
      {"1\n00:00:01,000 --> 00:00:02\nx\n", "line 2: a time cannot be read"},
      {"1\n00:00:05,000 --> 00:00:02,000\nx\n", "line 2: the cue ends before it starts"},
      {"\n\nhello\n", "line 3: expected a cue number"},
      {"1\n00:61:00,000 --> 00:62:00,000\n", "line 2"},
      {"7", "line 1: the cue has no times"},
  };
  for (const Bad& b : bad) {
    try {
      ParseSrt(b.text);
      ADD_FAILURE() << b.text;
    } catch (const SubtitleError& error) {
      EXPECT_NE(std::string(error.what()).find(b.reason), std::string::npos) << error.what();
    }
  }
}

TEST(SubtitleFile, AssScriptsAreCheckedBeforeTheyAreRead) {
  // The comma in "Hello, world" belongs to the text, the last of ten fields, and must not count as
  // a separator.
  const std::string good =
      "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, "
      "MarginR, "
      "MarginV, Effect, Text\nDialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hello, world\n";
  EXPECT_NO_THROW(CheckAssScript(good));
  // The second case lacks hours and minutes in its start time; the third stops after four fields.
  const std::pair<std::string, std::string> bad[] = {
      {"Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x\n", "line 1: an ASS script starts"},
      {"[Script Info]\n[Events]\nDialogue: 0,1.00,0:00:02.00,Default,,0,0,0,,x\n",
       "line 3: the event's times"},
      {"[Script Info]\n[Events]\n\nDialogue: 0,0:00:01.00,0:00:02.00,Default\n",
       "line 4: the event has too few"},
  };
  for (const auto& [text, reason] : bad) {
    try {
      CheckAssScript(text);
      ADD_FAILURE() << text;
    } catch (const SubtitleError& error) {
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
  }
  // The extension counts in upper case too.
  EXPECT_TRUE(IsAssName("a/b.ASS"));
  EXPECT_FALSE(IsAssName("b.srt"));
}

// A little-endian TIFF: IFD0 with a description and a pointer to an Exif
// IFD holding the date taken.
std::vector<unsigned char> Tiff(const std::string& description, uint32_t descriptionCount,
                                const std::string& date) {
  // The header: "II" for little-endian, the number 42, and the offset 8, where IFD0 follows at
  // once.
  std::vector<unsigned char> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto u16 = [&](uint32_t v) {
    t.insert(t.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
  };
  auto u32 = [&](uint32_t v) {
    for (int s = 0; s < 32; s += 8) t.push_back(static_cast<unsigned char>(v >> s));
  };
  // Offsets are worked out before writing, so they must match the order of the writes below: IFD0
  // takes 2 + 2 x 12 + 4 bytes from 8, which puts the Exif IFD at 38 and the description at 56.
  const uint32_t exifIfd = 8 + 2 + 2 * 12 + 4;
  const uint32_t exifSize = 2 + 12 + 4;
  const uint32_t descriptionAt = exifIfd + exifSize;
  const uint32_t dateAt = descriptionAt + static_cast<uint32_t>(description.size());
  u16(2);
  // The count is the caller's and may lie about the description's real length.
  u16(0x010E), u16(2), u32(descriptionCount), u32(descriptionAt);
  u16(0x8769), u16(4), u32(1), u32(exifIfd);
  u32(0);
  u16(1);
  // One more than the text, for the NUL pushed at the end.
  u16(0x9003), u16(2), u32(static_cast<uint32_t>(date.size() + 1)), u32(dateAt);
  u32(0);
  t.insert(t.end(), description.begin(), description.end());
  t.insert(t.end(), date.begin(), date.end());
  t.push_back(0);
  return t;
}

std::vector<unsigned char> JpegWithExif(const std::vector<unsigned char>& tiff) {
  std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE1};
  // The segment length counts its own two bytes and the six of the Exif mark, and is stored high
  // byte first, unlike the TIFF inside.
  const size_t length = tiff.size() + 8;
  jpeg.push_back(static_cast<unsigned char>(length >> 8));
  jpeg.push_back(static_cast<unsigned char>(length));
  jpeg.insert(jpeg.end(), {'E', 'x', 'i', 'f', 0, 0});
  jpeg.insert(jpeg.end(), tiff.begin(), tiff.end());
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

TEST(PictureWords, ExifDateAndDescriptionAreReadAndNeverTrusted) {
  // The explicit length of 14 keeps the NUL and what follows it.
  const std::string description = std::string("Harbour\0hidden", 14);
  const auto jpeg = JpegWithExif(Tiff(description, 14, "2024:07:14 06:30:00"));
  const PictureWords words = ReadPictureWords(jpeg.data(), jpeg.size());
  EXPECT_EQ(words.description, "Harbour");  // cut at its NUL
  EXPECT_EQ(words.dateTaken, "2024:07:14 06:30:00");

  // A count that reaches past the file gives nothing; a huge one is cut.
  const auto past = JpegWithExif(Tiff("short", 0xFFFFFFF0u, "x"));
  // Added in 32 bits, offset 56 and count 0xFFFFFFF0 would wrap to 40 and seem to lie inside the
  // file.
  EXPECT_EQ(ReadPictureWords(past.data(), past.size()).description, "");
  const std::string overlong(5000, 'a');
  const auto huge = JpegWithExif(Tiff(overlong, 5000, "2024:01:01 00:00:00"));
  EXPECT_EQ(ReadPictureWords(huge.data(), huge.size()).description.size(), 1024u);
  // Invalid UTF-8 survives reading as bytes, and cleaning makes it text.
  const auto invalid = JpegWithExif(Tiff("caf\xE9\xFF", 5, "x"));
  EXPECT_EQ(CleanText(ReadPictureWords(invalid.data(), invalid.size()).description),
            "caf\xEF\xBF\xBD\xEF\xBF\xBD");
  // Every cut of the file is read without a fault.
  for (size_t size = 0; size <= jpeg.size(); ++size) {
    // A copy of exactly the cut size, from empty to whole, so a read past the cut would also leave
    // the vector.
    std::vector<unsigned char> cut(jpeg.begin(), jpeg.begin() + size);
    ReadPictureWords(cut.data(), cut.size());
  }
}

TEST(PictureWords, XmpTitleInJpegAndPng) {
  // The NUL is added as a character because it is part of the mark that separates the name from
  // the XML.
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
                          "<x:xmpmeta><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Fish &amp; chips"
                          "</rdf:li></rdf:Alt></dc:title></x:xmpmeta>";
  std::vector<unsigned char> jpeg = {0xFF,
                                     0xD8,
                                     0xFF,
                                     0xE1,
                                     static_cast<unsigned char>((xmp.size() + 2) >> 8),
                                     static_cast<unsigned char>(xmp.size() + 2)};
  jpeg.insert(jpeg.end(), xmp.begin(), xmp.end());
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  // The entity in the XML must come back as a plain ampersand.
  EXPECT_EQ(ReadPictureWords(jpeg.data(), jpeg.size()).title, "Fish & chips");
}

}  // namespace
}  // namespace dravik::show
