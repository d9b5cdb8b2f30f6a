// Our UTF-16 to UTF-8 conversion against the system's own converter, code
// page 65001 with flags 0, which the document text must match byte for byte.
#include <gtest/gtest.h>

#ifdef _WIN32

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "text/Utf8.h"

namespace quillmap {
namespace {

// The bytes and count of a conversion into `capacity` bytes; empty when it
// does not fit.
std::string ours(const std::u16string& text, std::size_t capacity) {
  std::vector<std::uint8_t> out(capacity + 1);
  std::size_t n = utf16ToUtf8(text.data(), text.size(), out.data(), capacity);
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string windows(const std::u16string& text, std::size_t capacity) {
  std::vector<char> out(capacity + 1);
  int n = WideCharToMultiByte(65001, 0, reinterpret_cast<const wchar_t*>(text.data()),
                              static_cast<int>(text.size()), out.data(), static_cast<int>(capacity),
                              nullptr, nullptr);
  return std::string(out.data(), static_cast<std::size_t>(n > 0 ? n : 0));
}

std::string hex(const std::u16string& text) {
  std::string s;
  char unit[8];
  for (char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
    s += unit;
  }
  return s;
}

// Every single code unit, lone surrogates included.
TEST(Utf8Win32, EveryCodeUnitAloneConvertsAsTheSystemDoes) {
  for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
    std::u16string text(1, static_cast<char16_t>(c));
    ASSERT_EQ(ours(text, 8), windows(text, 8)) << hex(text);
  }
}

// Pairs in and out of order, cut off at either end, and runs of
// surrogates, where a converter could pair the wrong units.
TEST(Utf8Win32, SurrogateSequencesConvertAsTheSystemDoes) {
  const std::u16string cases[] = {
      u"\xD800\xDC00",       u"\xDBFF\xDFFF",        u"\xD83D\xDE00x",      u"\xDC00\xD800",
      u"\xD800\xD800\xDC00", u"\xD800\xDC00\xDC00",  u"x\xD800",            u"\xDFFFx",
      u"\xD800\xDBFF\xDFFF", u"\xD800\x0041\xDC00",  u"\x00E9\xD834\xDD1E", u"\xFFFF\xFFFE\xFEFF",
  };
  for (const std::u16string& text : cases) {
    EXPECT_EQ(ours(text, 64), windows(text, 64)) << hex(text);
  }
}

TEST(Utf8Win32, RandomTextConvertsAsTheSystemDoes) {
  std::mt19937 random(20240611);
  // Surrogates drawn often, so that pairs and strays both occur.
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_int_distribution<int> unit(0, 0xFFFF);
  std::uniform_int_distribution<int> surrogate(0xD800, 0xDFFF);
  for (int round = 0; round < 2000; ++round) {
    std::u16string text(static_cast<std::size_t>(round % 40), u'\0');
    for (char16_t& c : text) {
      c = static_cast<char16_t>(kind(random) < 3 ? surrogate(random) : unit(random));
    }
    ASSERT_EQ(ours(text, 4 * text.size()), windows(text, 4 * text.size())) << hex(text);
  }
}

// Both refuse a conversion that does not fit, and take one that fits exactly.
TEST(Utf8Win32, TooSmallRoomGivesNothingOnBothSides) {
  const std::u16string text = u"a\x00E9\x20AC\xD83D\xDE00";  // 1 + 2 + 3 + 4 bytes
  for (std::size_t capacity = 1; capacity <= 10; ++capacity) {
    std::string expected = windows(text, capacity);
    EXPECT_EQ(ours(text, capacity), expected) << capacity;
    EXPECT_EQ(expected.empty(), capacity < 10) << capacity;
  }
}

}  // namespace
}  // namespace quillmap

#endif  // _WIN32
