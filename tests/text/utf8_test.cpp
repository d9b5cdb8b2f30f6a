/*
 * Checks utf16ToUtf8, which converts a counted run of UTF-16 units into the caller's buffer and
 * returns the number of bytes. Surrogates without a partner become U+FFFD. A result of 0 stands
 * both for empty input and for a buffer that is too small, so a caller has to tell the two apart
 * by the input's length.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/Utf8.h"

namespace quillmap {
namespace {

using ByteList = std::vector<std::uint8_t>;

ByteList convert(const std::u16string& text, std::size_t capacity) {
  // One byte more than the converter is told of, filled with 0xAA, so that a write past the
  // capacity shows.
  ByteList out(capacity + 1, 0xAA);
  std::size_t n = utf16ToUtf8(text.data(), text.size(), out.data(), capacity);
  EXPECT_EQ(out[capacity], 0xAA) << "wrote past the capacity";
  out.resize(n);
  return out;
}

// The results of the code page 65001 converter.
TEST(Utf16ToUtf8, Conversions) {
  // The rows sit on both sides of each change in length and of the surrogate range. Of two highs
  // before a low, the first is replaced and the second pairs up: 0x10000 + 0x3D * 0x400 + 0x200 =
  // U+1F600.
  struct Case {
    const char* name;
    std::u16string text;
    ByteList bytes;
  };
  const Case cases[] = {
      {"ascii", u"a<Z/>", {'a', '<', 'Z', '/', '>'}},
      {"nul", std::u16string(1, u'\0'), {0x00}},
      {"U+007F", u"\u007F", {0x7F}},
      {"U+0080", u"\u0080", {0xC2, 0x80}},
      {"U+00E9", u"\u00E9", {0xC3, 0xA9}},
      {"U+07FF", u"\u07FF", {0xDF, 0xBF}},
      {"U+0800", u"\u0800", {0xE0, 0xA0, 0x80}},
      {"U+20AC", u"\u20AC", {0xE2, 0x82, 0xAC}},
      {"U+D7FF", u"\uD7FF", {0xED, 0x9F, 0xBF}},
      {"U+E000", u"\uE000", {0xEE, 0x80, 0x80}},
      {"U+FFFF", u"\xFFFF", {0xEF, 0xBF, 0xBF}},
      {"U+10000", u"\U00010000", {0xF0, 0x90, 0x80, 0x80}},
      {"U+1F600", u"\U0001F600", {0xF0, 0x9F, 0x98, 0x80}},
      {"U+10FFFF", u"\U0010FFFF", {0xF4, 0x8F, 0xBF, 0xBF}},
      {"lone high", u"\xD83Dx", {0xEF, 0xBF, 0xBD, 'x'}},
      {"lone low", u"x\xDE00", {'x', 0xEF, 0xBF, 0xBD}},
      {"high at the end", u"x\xD83D", {'x', 0xEF, 0xBF, 0xBD}},
      {"low before high", u"\xDE00\xD83D", {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},
      {"two highs, then a low", u"\xD83D\xD83D\xDE00", {0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80}},
      {"mixed", u"\u00E9\U0001F600a", {0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 'a'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Four bytes a unit is more than enough: a single unit takes at most three, and a pair takes
    // four.
    EXPECT_EQ(convert(c.text, 4 * c.text.size()), c.bytes);
    // Exactly the room needed is enough.
    EXPECT_EQ(convert(c.text, c.bytes.size()), c.bytes);
  }
}

TEST(Utf16ToUtf8, TooSmallACapacityGivesZero) {
  struct Case {
    std::u16string text;
    std::size_t capacity;
  };
  const Case cases[] = {
      {u"abc", 2},
      {u"a", 0},
      {u"\u00E9", 1},
      {u"a\u20AC", 3},
      {u"\U0001F600", 3},
      {u"\xD800", 2},  // the replacement character takes three bytes
  };
  for (const Case& c : cases) {
    // The capacity must hold the whole result: for a and U+20AC the first byte would fit into 3,
    // but 4 are needed, so the answer is 0. The extra byte keeps the vector from being empty at
    // capacity 0.
    EXPECT_EQ(utf16ToUtf8(c.text.data(), c.text.size(), ByteList(c.capacity + 1).data(), c.capacity),
              0u)
        << c.capacity;
  }
}

TEST(Utf16ToUtf8, NothingToConvertGivesZero) {
  std::uint8_t out[4] = {};
  EXPECT_EQ(utf16ToUtf8(u"", 0, out, sizeof out), 0u);
}

}  // namespace
}  // namespace quillmap
