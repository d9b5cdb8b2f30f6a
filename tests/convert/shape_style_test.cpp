/*
 * Compares the style text that ShapeStyle builds, stroke colour, stroke width and fill colour in
 * that order, with exact strings. A case sets fields on a default ShapeStyle and calls
 * styleText(); the UTF-16 result is compared directly where wide characters are expected, and
 * through narrow() where plain text reads better. Number format, escaping, UTF-8 decoding and
 * length come first. The last two tests change the process-wide C++ and C locales around the call,
 * so they must put the old one back before they end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "convert/ShapeStyle.h"

namespace quillmap {
namespace {

// The style text narrowed for readable comparisons, failing on anything
// beyond one byte.
std::string narrow(const std::u16string& text) {
  // The expectation does not end the loop: a wider character is reported with its code point, then
  // cut to its low byte, and the caller's comparison still runs.
  std::string out;
  for (char16_t c : text) {
    EXPECT_LT(c, 0x100) << "U+" << std::hex << static_cast<unsigned>(c);
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Both colours keep their defaults, so a difference in the result can only come from how the width
// is written.
std::string styleWithWidth(double width) {
  ShapeStyle style;
  style.strokeWidth = width;
  return narrow(style.styleText());
}

TEST(ShapeStyle, Defaults) {
  ShapeStyle style;
  EXPECT_EQ(style.styleText(), u"stroke:#000000;stroke-width:1;fill:none");
  EXPECT_EQ(style.styleText(), style.styleText());  // a new text, the style unchanged
}

// The rule is that of %g: six significant digits, trailing zeros dropped, and exponent form once
// the exponent is below -4 or reaches 6. So 0.0001 stays as it is while 0.00001 becomes 1e-05, and
// 100000 stays while 1234567 becomes 1.23457e+06.
TEST(ShapeStyle, StrokeWidthAsPrintfG) {
  struct Case {
    double width;
    const char* text;
  };
  const Case cases[] = {
      {0.5, "0.5"},
      {2.25, "2.25"},
      {3.14159265, "3.14159"},
      {123.4567, "123.457"},
      {-2, "-2"},
      {0.0001, "0.0001"},
      {0.000123456789, "0.000123457"},
      {2.5e6, "2.5e+06"},
      {0.00001, "1e-05"},
      {0, "0"},
      {10, "10"},
      {100000, "100000"},
      {123456, "123456"},
      {999999.4, "999999"},
      {999999.5, "1e+06"},  // rounds up into exponent form
      {1234567, "1.23457e+06"},
      {1e100, "1e+100"},
      {-1.5e-7, "-1.5e-07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(styleWithWidth(c.width),
              std::string("stroke:#000000;stroke-width:") + c.text + ";fill:none")
        << c.width;
  }
}

// An empty colour keeps its property name with nothing after the colon. A semicolon passes through
// unchanged, so a fill of "#ff0;opacity:0.5" adds a second declaration to the style.
TEST(ShapeStyle, ColoursAsTyped) {
  ShapeStyle style;
  style.strokeColor = "";
  EXPECT_EQ(narrow(style.styleText()), "stroke:;stroke-width:1;fill:none");
  style.fillColor = "";
  EXPECT_EQ(narrow(style.styleText()), "stroke:;stroke-width:1;fill:");
  style.strokeColor = "rgb(10, 20, 30)";
  style.fillColor = "#ff0;opacity:0.5";
  EXPECT_EQ(narrow(style.styleText()), "stroke:rgb(10, 20, 30);stroke-width:1;fill:#ff0;opacity:0.5");
}

// Nothing in a colour can end the attribute or start markup.
TEST(ShapeStyle, ColoursAreEscapedForTheAttribute) {
  // The ampersand is replaced like the other characters, even where it already starts an entity:
  // "&amp;" gives "&#38;amp;", which an XML parser reads back as the five characters typed.
  struct Case {
    const char* colour;
    const char* text;
  };
  const Case cases[] = {
      {"a'b", "a&#39;b"},
      {"\"", "&#34;"},
      {"&amp;", "&#38;amp;"},
      {"</g><script>", "&#60;/g&#62;&#60;script&#62;"},
      {"'\"&<>", "&#39;&#34;&#38;&#60;&#62;"},
      // White space an attribute would normalise away.
      {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    ShapeStyle style;
    style.strokeColor = c.colour;
    style.fillColor = c.colour;
    EXPECT_EQ(narrow(style.styleText()),
              std::string("stroke:") + c.text + ";stroke-width:1;fill:" + c.text);
  }
}

// The colours are UTF-8 text: each character once, whatever its length;
// what is not UTF-8 or not an XML character becomes U+FFFD.
TEST(ShapeStyle, ColoursAreDecodedAsUtf8) {
  // The colour is a std::string, not a C string, because one row holds a NUL byte: built with
  // length 5, it keeps the NUL, which must come out as U+FFFD too. Malformed bytes are replaced
  // one by one, so the three bytes of the surrogate give three U+FFFD, whereas the well-formed but
  // disallowed U+FFFE gives one for its three bytes.
  struct Case {
    std::string colour;
    std::u16string text;
  };
  const Case cases[] = {
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xC2\x80\xC3\xBF\x7F", u"\u0080\u00FF\u007F"},
      {"\xE2\x82\xAC\xE8\x89\xB2", u"\u20AC\u8272"},
      {"\xF0\x9F\x97\xBA!", u"\U0001F5FA!"},
      // Latin-1 bytes, a cut sequence, an overlong form, a surrogate.
      {"caf\xE9", u"caf\uFFFD"},
      {"a\xC3", u"a\uFFFD"},
      {"\xC0\xAFx", u"\uFFFD\uFFFDx"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", u"\uFFFD\uFFFD\uFFFD"},
      {std::string("a\x01z\x1F\0", 5), u"a\uFFFDz\uFFFD\uFFFD"},
      {"\xC3\xA9'<", u"\u00E9&#39;&#60;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    ShapeStyle style;
    style.fillColor = c.colour;
    EXPECT_EQ(style.styleText(), u"stroke:#000000;stroke-width:1;fill:" + c.text);
  }
}

// Each ampersand grows to five characters, so 700 of them become 3500 and the whole text is 5028
// characters long.
TEST(ShapeStyle, LongTextIsWrittenWhole) {
  ShapeStyle style;
  style.strokeColor = std::string(1500, 'r');
  style.fillColor = std::string(700, '&');
  std::string fill;
  for (int i = 0; i < 700; ++i) fill += "&#38;";
  EXPECT_EQ(narrow(style.styleText()),
            "stroke:" + std::string(1500, 'r') + ";stroke-width:1;fill:" + fill);
}

// A numpunct with a decimal comma and grouped thousands.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character is the value 3, not the digit: groups of three, which would turn 1234.5 into
  // "1.234,5".
  std::string do_grouping() const override { return "\3"; }
};
// Wide streams look up their own numpunct facet, so the narrow one alone would leave wchar_t
// formatting untouched.
struct WideCommaPunct : std::numpunct<wchar_t> {
  wchar_t do_decimal_point() const override { return L','; }
  wchar_t do_thousands_sep() const override { return L'.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Four digits before the point and one after let this one width show both a grouping separator and
// a decimal comma.
const char* const kStrokeLocaleCheck = "stroke:#000000;stroke-width:1234.5;fill:none";

TEST(ShapeStyle, TextDoesNotFollowTheGlobalCppLocale) {
  // The locale takes ownership of the facets made with new, and global() hands back the locale to
  // restore.
  std::locale previous = std::locale::global(
      std::locale(std::locale(std::locale::classic(), new CommaPunct), new WideCommaPunct));
  std::string text = styleWithWidth(1234.5);
  std::string small = styleWithWidth(2.5);
  std::locale::global(previous);
  EXPECT_EQ(text, kStrokeLocaleCheck);
  EXPECT_EQ(small, "stroke:#000000;stroke-width:2.5;fill:none");
}

TEST(ShapeStyle, TextDoesNotFollowTheCLocale) {
  // Called with a null name, setlocale only asks. The answer is copied because later calls may
  // overwrite the buffer it points to.
  std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* found = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      // A name that is accepted is not enough: without a decimal comma the check would prove
      // nothing, so the old locale is restored and the next name tried.
      if (std::localeconv()->decimal_point[0] == ',') {
        found = name;
        break;
      }
      std::setlocale(LC_ALL, previous.c_str());
    }
  }
  // Skipping here needs no restore, since a rejected candidate has already been undone in the
  // loop.
  if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  std::string text = styleWithWidth(1234.5);
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(text, kStrokeLocaleCheck) << found;
}

}  // namespace
}  // namespace quillmap
