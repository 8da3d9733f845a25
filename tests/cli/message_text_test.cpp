#include "message_text.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(MessageText, ControlBytesAndBrokenUtf8AreEscaped) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"a.jpg: No such file", "a.jpg: No such file"},
      {"\x1B]0;owned\x07.jpg", "\\x1B]0;owned\\x07.jpg"},  // a title change
      {"x\x1B[2J\ry", "x\\x1B[2J\\x0Dy"},                  // clear screen, return
      {"tab\there\nnew", "tab\\x09here\\x0Anew"},
      {"del\x7F", "del\\x7F"},
      {"c1\xC2\x9B"
       "31m",
       "c1\\xC2\\x9B31m"},  // CSI as a C1 control in UTF-8
      {"raw\x9B"
       "31m",
       "raw\\x9B31m"},  // and as a lone 8-bit byte
      {"over\xC0\x80long", "over\\xC0\\x80long"},
      {"cut\xE4\xB8", "cut\\xE4\\xB8"},
      {"\xF0\x9F\x93\xB7 caf\xC3\xA9 \xE4\xB8\xAD\xC2\xA0",
       "\xF0\x9F\x93\xB7 caf\xC3\xA9 \xE4\xB8\xAD\xC2\xA0"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.text), c.shown);
}

TEST(MessageText, OverlongWordsKeepTheirStartAndEnd) {
  const std::string name = std::string(1000, 'a') + "\xC3\xA9" + std::string(54, 'z') + ".jpg";
  const std::string shown = TerminalSafe("cannot read " + name + ": No such file");
  EXPECT_EQ(shown.rfind("cannot read " + std::string(160, 'a') + "...", 0), 0u) << shown;
  // The end, cut before the two bytes of the accented letter, not inside it.
  EXPECT_NE(shown.find("...\xC3\xA9" + std::string(54, 'z') + ".jpg: No such file"), std::string::npos);
  EXPECT_LT(shown.size(), 300u);
  const std::string word(kMostWordBytes, 'b');
  EXPECT_EQ(TerminalSafe(word + " " + word), word + " " + word);
}

}  // namespace
}  // namespace cli
