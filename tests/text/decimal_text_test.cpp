/*
 * Checks that writeDecimal writes an integer, counted in steps of 10^-decimals, as decimal text
 * and returns the end of what it wrote.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/DecimalText.h"

namespace quillmap {
namespace {

// 1230 at 3 decimals is 1.230 and loses its last zero, while -5 at 2 gains zeros to become -0.05.
// INT64_MIN is included because its magnitude does not fit in an int64_t.
TEST(DecimalText, WritesAtMostTheDecimalsWithoutTrailingZeros) {
  struct Case {
    std::int64_t value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "0"},          {-7, 0, "-7"},       {0, 2, "0"},          {150, 2, "1.5"},
      {-5, 2, "-0.05"},     {100, 2, "1"},       {-100, 2, "-1"},      {1234, 3, "1.234"},
      {1230, 3, "1.23"},    {1001, 3, "1.001"},  {-999, 3, "-0.999"},  {5, 1, "0.5"},
      {-2147483648LL, 3, "-2147483.648"},        {4294967294LL, 3, "4294967.294"},
      {INT64_MIN, 3, "-9223372036854775.808"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    // The longest text here has 21 characters; the returned end, not a NUL, marks where it stops.
    char* end = writeDecimal(buffer, c.value, c.decimals);
    EXPECT_EQ(std::string(buffer, end), c.text) << c.value << " at " << c.decimals;
  }
}

}  // namespace
}  // namespace quillmap
