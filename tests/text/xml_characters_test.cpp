#include "text/XmlCharacters.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmap::text {
namespace {

// The character data of a run of CDATA sections as an XML parser reads it;
// fails the test when the text is not such a run.
std::string readSections(const std::string& text) {
  const std::string open = "<![CDATA[";
  std::string data;
  std::size_t at = 0;
  while (at < text.size()) {
    EXPECT_EQ(text.compare(at, open.size(), open), 0) << "at " << at << " in " << text;
    at += open.size();
    const std::size_t end = text.find("]]>", at);
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) return data;
    data += text.substr(at, end - at);
    at = end + 3;
  }
  return data;
}

TEST(CdataSafeText, EveryPieceOfTheFileSurvivesOneSection) {
  for (const char* css : {"a{fill:red}", "]]>", "x]]>y]]>", "]]]>", "]]]]>>", "</style><script>alert(1)</script>",
                          "p::after{content:']]>'}", "", "]", "]]"}) {
    SCOPED_TRACE(css);
    EXPECT_EQ(readSections("<![CDATA[" + cdataSafeText(css) + "]]>"), css);
  }
}

TEST(CdataSafeText, LineEndsBecomeCrLf) {
  EXPECT_EQ(cdataSafeText("a\nb\r\nc\rd\n\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
}

TEST(CdataSafeText, ReplacesWhatXmlCannotHold) {
  EXPECT_EQ(cdataSafeText("\xEF\xBB\xBF" "a"), "a");  // byte order mark
  EXPECT_EQ(cdataSafeText(std::string("a\0b", 3)), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(cdataSafeText("\x01\x0b\x1f"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(cdataSafeText("caf\xE9"), "caf\xEF\xBF\xBD");              // Latin-1, not UTF-8
  EXPECT_EQ(cdataSafeText("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");      // overlong '/'
  EXPECT_EQ(cdataSafeText("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(cdataSafeText("\xEF\xBF\xBE"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // U+FFFE
  EXPECT_EQ(cdataSafeText("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");      // cut short
  EXPECT_EQ(cdataSafeText("caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x97\xBA\t"), "caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x97\xBA\t");
}

}  // namespace
}  // namespace quillmap::text
