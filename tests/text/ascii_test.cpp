#include "text/Ascii.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quillmap::text {
namespace {

using namespace std::string_view_literals;

// Only A-Z fold: a byte of a UTF-8 or Latin-1 letter differs from its other
// case by 0x20 too, and must not be folded with it.
TEST(Ascii, OnlyAsciiLettersFold) {
  EXPECT_TRUE(equalsIgnoringCase("Shp", "sHP"));
  EXPECT_TRUE(equalsIgnoringCase("", ""));
  EXPECT_FALSE(equalsIgnoringCase("shp", "shp "));
  EXPECT_FALSE(equalsIgnoringCase("\xC9", "\xE9"));          // Latin-1 É and é
  EXPECT_FALSE(equalsIgnoringCase("\xC3\x89", "\xC3\xA9"));  // UTF-8 É and é
  EXPECT_FALSE(equalsIgnoringCase("@[`{", "`{@["));
  EXPECT_TRUE(startsWithIgnoringCase("iso-8859-1", "ISO-8859-"));
  EXPECT_FALSE(startsWithIgnoringCase("ISO", "ISO-"));
  EXPECT_EQ(toUpperAscii('\xE9'), '\xE9');
}

TEST(Ascii, TrimsTheBlanksNamed) {
  EXPECT_EQ(trimBlanks(" \t1, 2\t "), "1, 2");
  EXPECT_EQ(trimBlanks(" \t \t"), "");
  EXPECT_EQ(trimBlanks(""), "");
  // Only the blanks named: a NUL pads a table's field, not a typed list.
  EXPECT_EQ(trimBlanks("\0 7 \0"sv), "\0 7 \0"sv);
  EXPECT_EQ(trimBlanks("\0 7 \0"sv, " \0"sv), "7");
  EXPECT_EQ(trimBlanks("\n7\r", " \t\r\n"), "7");
}

}  // namespace
}  // namespace quillmap::text
