// The browser build's floating-point to_chars and from_chars, held to the
// native library's on the same values: the documents' numbers must be the
// same bytes in the page as in the program.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/WebCharconv.h"

namespace quillmap {
namespace {

// Mixes chosen edge values with random bit patterns, which spread over the whole exponent range,
// and coordinate-like numbers. Each coordinate is also added rounded to three decimals, so short
// texts are tried beside long ones. The fixed seed makes a run repeatable with the same standard
// library.
std::vector<double> values() {
  std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 2.5, 1e-5, 1e-4, 1.5e-4, 123456.0, 999999.5,
                           1e6, 1e15, 1e16, 1e21, 1e22, 1e23, 9007199254740993.0, 123456789012345680000.0,
                           5e-324, 2.2250738585072014e-308, std::numeric_limits<double>::max(),
                           -84.353607, 36.619404, 1.0 / 3.0, 2.0 / 3.0, 100.0, 1234.5678, 0.3,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isnan(d)) v.push_back(d);
  }
  std::uniform_real_distribution<double> coordinates(-1000, 1000);
  for (int i = 0; i < 20000; ++i) {
    const double d = coordinates(random);
    v.push_back(d);
    v.push_back(std::round(d * 1000) / 1000);
  }
  return v;
}

// to_chars writes no terminating zero, so the length of the text comes from result.ptr.
std::string text(std::to_chars_result result, char* begin) {
  EXPECT_EQ(result.ec, std::errc());
  return std::string(static_cast<const char*>(begin), static_cast<const char*>(result.ptr));
}

TEST(WebCharconv, WritesWhatTheNativeLibraryWrites) {
  // The longest text is a negative number near the largest double in fixed form with 9 decimals: a
  // sign, 309 digits, the point and 9 digits make 320 characters.
  char mine[400];
  char native[400];
  for (double d : values()) {
    ASSERT_EQ(text(webcharconv::shortest(mine, mine + sizeof mine, d), mine),
              text(std::to_chars(native, native + sizeof native, d), native))
        << "shortest of " << d;
    for (int precision : {0, 1, 6, 9}) {
      ASSERT_EQ(text(webcharconv::withPrecision(mine, mine + sizeof mine, d, std::chars_format::fixed, precision), mine),
                text(std::to_chars(native, native + sizeof native, d, std::chars_format::fixed, precision), native))
          << "fixed " << precision << " of " << d;
    }
    // General form counts significant digits. 999999.5 at 6 digits rounds up to 1000000, whose
    // exponent 6 is no longer below the precision, so it is written 1e+06.
    for (int precision : {1, 6, 17}) {
      ASSERT_EQ(text(webcharconv::withPrecision(mine, mine + sizeof mine, d, std::chars_format::general, precision), mine),
                text(std::to_chars(native, native + sizeof native, d, std::chars_format::general, precision), native))
          << "general " << precision << " of " << d;
    }
  }
}

TEST(WebCharconv, TooLittleRoomIsSaidAsNatively) {
  // 123456 needs six characters and 1.500000 needs eight, so neither fits.
  char room[4];
  EXPECT_EQ(webcharconv::shortest(room, room + sizeof room, 123456.0).ec, std::errc::value_too_large);
  EXPECT_EQ(webcharconv::withPrecision(room, room + sizeof room, 1.5, std::chars_format::fixed, 6).ec,
            std::errc::value_too_large);
}

TEST(WebCharconv, ReadsWhatTheNativeLibraryReads) {
  // The 1 stands at decimal place 601, so the value is 1e-601 times 1e600, which is 0.1, although
  // the digits alone would underflow and the exponent alone would overflow.
  const std::string longDigits = "0." + std::string(600, '0') + "1e600";
  for (const std::string& input :
       {std::string("12.5"), std::string("-0"), std::string("-.5"), std::string(".5e"), std::string("1e"),
        std::string("5abc"), std::string(" 1"), std::string("+1"), std::string("-"), std::string(""),
        std::string("0x10"), std::string("-0x1p3"), std::string("1e400"), std::string("-1e400"),
        std::string("1e-400"), std::string("inf"), std::string("-Infinity"), std::string("nan"),
        std::string("x"), std::string("1,5"), std::string("4.9e-324"), std::string("1.7976931348623157e308"),
        std::string("00012"), longDigits}) {
    // Both start from the same number, so an input for which neither function stores a result
    // still compares equal, and one stored by just one of them shows.
    double mine = -7;
    double native = -7;
    const auto a = webcharconv::fromChars(input.data(), input.data() + input.size(), mine);
    const auto b = std::from_chars(input.data(), input.data() + input.size(), native);
    EXPECT_EQ(a.ec, b.ec) << "'" << input << "'";
    EXPECT_EQ(a.ptr - input.data(), b.ptr - input.data()) << "'" << input << "'";
    if (std::isnan(native)) {
      EXPECT_TRUE(std::isnan(mine)) << "'" << input << "'";
    } else {
      // Bits are compared because == takes -0 and 0 for the same value.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(mine), std::bit_cast<std::uint64_t>(native)) << "'" << input << "'";
    }
  }
}

}  // namespace
}  // namespace quillmap
