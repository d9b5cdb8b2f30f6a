/*
 * Checks that appended text is escaped for XML, with unusable characters and broken UTF-8
 * replaced, while valid text passes through.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/XmlText.h"

namespace quillmap::text {
namespace {

TEST(XmlText, MarkupAndControlsCannotEscapeTheValue) {
  // U+FFFD in UTF-8, which stands in for each character XML cannot hold.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"Ashe", "Ashe"},
      {"' onload='alert(1)", "&#39; onload=&#39;alert(1)"},
      {"\"<script>&amp;</script>", "&#34;&#60;script&#62;&#38;amp;&#60;/script&#62;"},
      {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
      {std::string("a\0b\x01\x1F\x7F", 6), "a" + r + "b" + r + r + "\x7F"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", r + r + r},  // U+FFFE, U+FFFF are not XML
      {"K\xC3\xB8" "ge \xF0\x9F\x97\xBA", "K\xC3\xB8" "ge \xF0\x9F\x97\xBA"},
      {"bad \xC3 end", "bad " + r + " end"},
  };
  for (const Case& c : cases) {
    // Starting from a non-empty string shows that the call appends and leaves earlier output
    // alone.
    std::string out = "x";
    appendXmlEscaped(out, c.in);
    EXPECT_EQ(out, "x" + c.out) << c.in;
  }
}

}  // namespace
}  // namespace quillmap::text
