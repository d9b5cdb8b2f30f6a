/*
 * Checks the functions that turn the raw characters of a table field into output text. The append
 * functions add to a string and return true, or return false for a null value and add nothing;
 * trimText() gives back a part of its input. Much of the work is in telling null from a value, so
 * the refused inputs are listed as fully as the accepted ones.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shapefile/TableValues.h"

namespace quillmap {
namespace {

// Starts from "x" to prove that the value is appended and does not replace what is there; the "x"
// is taken off again before the comparison.
std::optional<std::string> number(const std::string& raw) {
  std::string out = "x";
  if (!appendNumber(out, raw)) {
    EXPECT_EQ(out, "x") << "a null value leaves the text as it was";
    return std::nullopt;
  }
  return out.substr(1);
}

// The digits are kept as text, since a double holds about 17 of them and would change the longer
// cases. An exponent, with E or D, moves the point: 1500e-2 becomes 15. It stays in the output
// where plain digits would grow too long, as with 1e300.
TEST(TableValues, NumbersAreNormalisedWithoutRounding) {
  struct Case {
    const char* raw;
    const char* text;
  } cases[] = {
      {"      1091", "1091"},
      {"1091.000000000000000", "1091"},
      {"0.114000", "0.114"},
      {"+05", "5"},
      {"-0012.50", "-12.5"},
      {"  .5", "0.5"},
      {"5.", "5"},
      {"-0.000", "0"},
      {"0", "0"},
      {"000", "0"},
      {"1500", "1500"},
      {"0.000120", "0.00012"},
      {"123456789012345678901234.5", "123456789012345678901234.5"},
      {"0.1000000000000000055511151231257827", "0.1000000000000000055511151231257827"},
      {"1.5E3", "1500"},
      {"1.5e+03", "1500"},
      {"-2.5e-3", "-0.0025"},
      {"1500e-2", "15"},
      {"1.0D2", "100"},
      {"1e300", "1e300"},
      {"1.7976931348623157e308", "1.7976931348623157e308"},  // the largest double
      {"-12.5e-100", "-1.25e-99"},
      // Past 40 digits on either side of the point, without an exponent too.
      {"100000000000000000000000000000000000000000000", "1.00000000000000000000000000000000000000000000e44"},
      {"0.000000000000000000000000000000000000000000001", "1e-45"},
      {"-100000000000000000000000000000000000000.5", "-100000000000000000000000000000000000000.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(number(c.raw), std::optional<std::string>(c.text)) << c.raw;
}

TEST(TableValues, BlankOverflowAndUnreadableNumbersAreNull) {
  // Stars are how dBase marks a number too wide for its field. "0x10", "nan" and "inf" are here
  // because strtod would accept them.
  for (const char* raw : {"", "          ", "**********", "*", "abc", "1,5", "1.2.3", "--1", "+",
                          ".", "1e", "1e+", "12 34", "0x10", "nan", "inf", "\0\0\0",
                          // Beyond a double: null, as the theme reads them.
                          "1e400", "-1e400", "1.8e308", "1e-400"}) {
    EXPECT_EQ(number(raw), std::nullopt) << raw;
  }
}

TEST(TableValues, DatesAndLogicals) {
  std::string out;
  EXPECT_TRUE(appendDate(out, "19920131"));
  EXPECT_EQ(out, "1992-01-31");
  // 2000 is a leap year, being divisible by 400; 1900, among the refused dates below, is not.
  for (const char* leap : {"20240229", "20000229"}) EXPECT_TRUE(appendDate(out, leap)) << leap;
  for (const char* raw : {"", "        ", "00000000", "1992013", "1992-1-31", "19921331", "1992AB31",
                          "20230229", "19000229", "20240431", "19920100", "19920132"}) {
    // A new string for each date, to show that a refused one adds nothing, not even the year.
    std::string none;
    EXPECT_FALSE(appendDate(none, raw)) << raw;
    EXPECT_EQ(none, "");
  }
  struct Case {
    const char* raw;
    const char* text;
  } logicals[] = {{"T", "true"}, {"t", "true"}, {"Y", "true"}, {"y", "true"},
                  {"F", "false"}, {"f", "false"}, {"N", "false"}, {"n", "false"}};
  for (const Case& c : logicals) {
    std::string text;
    EXPECT_TRUE(appendLogical(text, c.raw)) << c.raw;
    EXPECT_EQ(text, c.text);
  }
  // dBase writes "?" for a logical not yet set. "TT" shows that the field must be one character,
  // not just begin with a known one.
  for (const char* raw : {"?", " ", "", "X", "TT"}) {
    std::string none;
    EXPECT_FALSE(appendLogical(none, raw)) << raw;
  }
}

TEST(TableValues, TextIsTrimmedAndEndsAtItsFirstNul) {
  EXPECT_EQ(trimText("  Ashe   "), "Ashe");
  // The length of 9 carries the text past the NUL; made from the bare literal, the view would end
  // at "Ashe" and test nothing.
  EXPECT_EQ(trimText(std::string_view("Ashe\0junk", 9)), "Ashe");
  EXPECT_EQ(trimText("Two  words "), "Two  words");
  EXPECT_EQ(trimText("     "), "");
}

}  // namespace
}  // namespace quillmap
