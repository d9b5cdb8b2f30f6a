/*
 * Checks the steps that bring text of various encodings to UTF-8: validating and repairing UTF-8,
 * encoding code points and decoding single-byte code pages. A code page number ties the latter
 * together: codePageFromName and codePageFromLanguageDriver find it, singleBytePage gives its
 * table and appendSingleByte decodes with that table. The append functions add to a string of the
 * caller's, so the helpers here start from an empty one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/CodePages.h"
#include "text/Decoding.h"

namespace quillmap::text {
namespace {

std::string repaired(const std::string& bytes) {
  std::string out;
  appendRepairedUtf8(out, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return out;
}

bool valid(const std::string& bytes) {
  return isValidUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(Utf8, WellFormedTextPassesUnchanged) {
  // One to four bytes a character, up to the limits: EF BF BF is U+FFFF, a noncharacter but well
  // formed, and F4 8F BF BF is U+10FFFF, the last code point. The literal is split after B8
  // because the b that follows would be read as a further hex digit.
  for (std::string text : {std::string("Ashe"), std::string("K\xC3\xB8" "benhavn"),
                           std::string("\xE2\x82\xAC 5"), std::string("\xF0\x9F\x97\xBA"),
                           std::string("\xEF\xBF\xBF"), std::string("\xF4\x8F\xBF\xBF")}) {
    EXPECT_TRUE(valid(text)) << text;
    EXPECT_EQ(repaired(text), text);
  }
}

// The replacements Unicode's "best practice" gives: one U+FFFD for each
// maximal start of a sequence that could have been well formed.
TEST(Utf8, IllFormedPartsBecomeOneReplacementEach) {
  const std::string r = "\xEF\xBF\xBD";
  // E2 82 could have begun a three-byte character, so the two bytes share one replacement and the
  // z after them is kept. After E0 the second byte must be A0 to BF, so in E0 80 AF the E0 stands
  // alone and the other two are strays: three replacements.
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"a\x80z", "a" + r + "z"},                       // stray continuation
      {"\xC0\xAF", r + r},                             // overlong, C0 never starts one
      {"\xE0\x80\xAF", r + r + r},                     // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},                     // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},             // above U+10FFFF
      {"\xE2\x82", r},                                 // cut off at the end
      {"\xE2\x82z", r + "z"},                          // cut off by ASCII
      {"\xF0\x9F\x97", r},                             // four-byte form cut off
      {"\xFF\xFE", r + r},                             // bytes UTF-8 never has
      {"\xC3\xA9\xC3", "\xC3\xA9" + r},
  };
  for (const Case& c : cases) {
    // Validation and repair have to agree: what is repaired here must also be reported as invalid.
    EXPECT_FALSE(valid(c.bytes)) << c.bytes;
    EXPECT_EQ(repaired(c.bytes), c.expected) << c.bytes;
  }
}

TEST(Utf8, CodePointsEncodeAtEachLength) {
  std::string out;
  // One code point for each encoded length, from one byte to four, appended to the same string.
  for (char32_t c : {U'A', U'\u00E9', U'\u20AC', U'\U0001F5FA'}) appendCodePoint(out, c);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x97\xBA");
}

std::string decoded(std::uint32_t codePage, const std::string& bytes) {
  const SingleBytePage* page = singleBytePage(codePage);
  // A missing table is recorded as a failure without ending the test; the check below then avoids
  // the null pointer, and the empty result lets the remaining rows run.
  EXPECT_NE(page, nullptr) << codePage;
  std::string out;
  if (page != nullptr) {
    appendSingleByte(out, *page, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     bytes.size());
  }
  return out;
}

// A few characters of each page, read off the Unicode consortium's mapping
// files, so that a table shifted by one or taken from the wrong page shows.
TEST(CodePages, TablesMapTheUpperHalf) {
  struct Case {
    std::uint32_t codePage;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {1252, "\x80\x9F\xE9", "\xE2\x82\xAC\xC5\xB8\xC3\xA9"},          // € Ÿ é
      {1252, "\x81", "\xEF\xBF\xBD"},                                  // undefined
      {437, "\x81\xB0\xFF", "\xC3\xBC\xE2\x96\x91\xC2\xA0"},           // ü ░ nbsp
      {850, "\x9B\xD5", "\xC3\xB8\xC4\xB1"},                           // ø ı
      {866, "\x80\xEF", "\xD0\x90\xD1\x8F"},                           // А я
      {874, "\xA1\xDF", "\xE0\xB8\x81\xE0\xB8\xBF"},                   // ก ฿
      {1251, "\xC0", "\xD0\x90"},                                      // А
      {28592, "\xA1\xFF", "\xC4\x84\xCB\x99"},                         // Ą ˙
      {28605, "\xA4", "\xE2\x82\xAC"},                                 // €
      {28601, "\xA1", "\xE0\xB8\x81"},                                 // ก (TIS-620)
      {10000, "\x80", "\xC3\x84"},                                     // Ä
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.codePage, c.bytes), c.utf8) << c.codePage;
  // Bytes below 0x80 pass through as they are.
  EXPECT_EQ(decoded(1252, "plain ASCII"), "plain ASCII");
}

TEST(CodePages, NamesInTheSpellingsFilesUse) {
  // ISO 8859 parts are numbered 28590 plus the part, so part 1 is 28591 and part 15 is 28605.
  // Case, separators and a trailing line end do not matter, and the bare part number is enough.
  struct Case {
    const char* name;
    std::uint32_t codePage;
  } cases[] = {
      {"UTF-8", kUtf8CodePage}, {"utf8", kUtf8CodePage}, {"UTF-8\r\n", kUtf8CodePage},
      {"8859-1", 28591}, {"88591", 28591}, {"ISO-8859-1", 28591}, {"iso8859_15", 28605},
      {"ISO_8859-2", 28592}, {"latin1", 28591}, {"1252", 1252}, {"CP1252", 1252},
      {"windows-1251", 1251}, {"ANSI 1250", 1250}, {"437", 437}, {"850", 850}, {"866", 866},
      {"874", 874}, {"932", 932}, {"SJIS", 932}, {"936", 936}, {"GBK", 936}, {"949", 949},
      {"950", 950}, {"Big5", 950},
  };
  for (const Case& c : cases) {
    auto codePage = codePageFromName(c.name);
    ASSERT_TRUE(codePage.has_value()) << c.name;
    EXPECT_EQ(*codePage, c.codePage) << c.name;
  }
  // ISO 8859 has no part 12 and ends at part 16. A blank may separate a word from its number, as
  // in "ANSI 1250", but not split the digits.
  for (const char* unknown : {"", "8859-12", "8859-17", "1259", "EBCDIC", "CP", "12 52", "UTF-16"}) {
    EXPECT_FALSE(codePageFromName(unknown).has_value()) << unknown;
  }
}

// The driver is a single byte from a dBASE table's header. Several bytes may mean the same page,
// as 0x01 and 0x1B both give 437, and a byte without a page, such as 0x00, gives an empty
// optional.
TEST(CodePages, LanguageDriversAsGdalReadsThem) {
  EXPECT_EQ(codePageFromLanguageDriver(0x57), 28591u);
  EXPECT_EQ(codePageFromLanguageDriver(0x03), 1252u);
  EXPECT_EQ(codePageFromLanguageDriver(0x01), 437u);
  EXPECT_EQ(codePageFromLanguageDriver(0x02), 850u);
  EXPECT_EQ(codePageFromLanguageDriver(0x1B), 437u);
  EXPECT_EQ(codePageFromLanguageDriver(0x26), 866u);
  EXPECT_EQ(codePageFromLanguageDriver(0x4D), 936u);
  EXPECT_EQ(codePageFromLanguageDriver(0xC9), 1251u);
  EXPECT_FALSE(codePageFromLanguageDriver(0x00).has_value());
  EXPECT_FALSE(codePageFromLanguageDriver(0xFF).has_value());
  // Names follow the page's family: an ISO page is named by its part, 28591 - 28590 = 1, and 1252
  // by its number after CP.
  EXPECT_EQ(codePageName(28591), "ISO-8859-1");
  EXPECT_EQ(codePageName(1252), "CP1252");
}

}  // namespace
}  // namespace quillmap::text
