// The numbers a legend shows: rounded alike, or in a format by hand.
#include "theme/LegendNumbers.h"

#include <gtest/gtest.h>

#include <vector>

#include "diag/Failure.h"
#include "theme/Classification.h"

namespace quillmap {
namespace {

using Values = std::vector<double>;

TEST(LegendNumbers, FewestDecimalsThatKeepValuesApart) {
  struct Case {
    Values values;
    int decimals;
  } cases[] = {
      {{248, 1207, 21588}, 0},
      {{62.981, 70.113, 70.4024, 74.5171}, 1},
      {{74.5171, 74.518}, 3},  // two sides of one break
      {{0.5, 0.55}, 1},  // from the first significant digit, not 0 and 1
      {{1.0000001, 1.0000002}, 7},
      {{-0.04, 0.04}, 2},  // both read 0.0 at one decimal
      {{5, 5, 5}, 0},
      {{}, 0},
      {{1e15, 2e15}, -1},          // too large for fixed notation
      {{1e-30, 2e-30}, -1},  // nor too small
      {{0.012, 0.034, 0.77}, 2},
      {{0.0996, 0.0999}, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(partingDecimals(c.values), c.decimals) << ::testing::PrintToString(c.values);
}

// Grouping follows rounding, so 999.96 carries over to 1,000.0 with its separator. Trailing zeros
// are kept, as in 63.0, to match the decimals of neighbouring labels.
TEST(LegendNumbers, RoundedNumbersAreGroupedAndUnsignedAtZero) {
  EXPECT_EQ(roundedNumber(1234567.891, 2), "1,234,567.89");
  EXPECT_EQ(roundedNumber(-1234.5, 0), "-1,234");  // exact rounding, ties to even
  EXPECT_EQ(roundedNumber(-0.04, 1), "0.0");
  EXPECT_EQ(roundedNumber(63, 1), "63.0");
  EXPECT_EQ(roundedNumber(999.96, 1), "1,000.0");
}

// Separators appear only with the ' flag, and + and ' may come in either order. d rounds to a
// whole number, ties to even, rather than truncating: 2.5 gives 2 but 12345.6 gives 12,346. Unlike
// roundedNumber, a format keeps the sign of a value that rounds to zero.
TEST(LegendNumbers, FormatsByHand) {
  struct Case {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"%.0f", 1234.5678, "1235"},
      {"%.1f%%", 12.345, "12.3%"},
      {"%'.0f people", 1234567, "1,234,567 people"},
      {"%+.2f", 3.14159, "+3.14"},
      {"%+.2f", -3.14159, "-3.14"},
      {"%'+.1f", -1234.56, "-1,234.6"},
      {"%f", 0.5, "0.500000"},
      {"%.2e", 12345, "1.23e+04"},
      {"%E", 0.5, "5.000000E-01"},
      {"%g", 0.0001, "0.0001"},
      {"%.3g", 1234567, "1.23e+06"},
      {"%G", 1e-7, "1E-07"},
      {"%d", 2.5, "2"},
      {"%'d", 12345.6, "12,346"},
      {"~%% %.0f %%", 5, "~% 5 %"},
      {"%.0f", -0.4, "-0"},  // as printf writes it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(LegendNumberFormat::parse(c.format).format(c.value), c.text);
  }
}

// A format must hold exactly one number conversion, and %% does not count as one. The message
// quotes the conversion up to the character that does not fit, so %10f is reported as '%1' because
// widths are not supported. A precision with far too many digits gets the same answer as 21.
TEST(LegendNumbers, RefusesFormatsThatAreNotOneNumber) {
  struct Bad {
    const char* format;
    const char* reason;
  } cases[] = {
      {"", "no number conversion such as %.1f or %.0f"},
      {"100%%", "no number conversion such as %.1f or %.0f"},
      {"%.1f%", "'%' is not a number conversion: % with the flags + and ', a precision, then f, e, g or d (%.1f, %'.0f)"},
      {"%s", "'%s' is not a number conversion: % with the flags + and ', a precision, then f, e, g or d (%.1f, %'.0f)"},
      {"%n", "'%n' is not a number conversion: % with the flags + and ', a precision, then f, e, g or d (%.1f, %'.0f)"},
      {"%10f", "'%1' is not a number conversion: % with the flags + and ', a precision, then f, e, g or d (%.1f, %'.0f)"},
      {"%.1f %.2f", "more than one number conversion: write a percent sign as %%"},
      {"%.21f", "'%.21f': a precision of at most 20"},
      {"%.99999999999f", "'%.99999999999f': a precision of at most 20"},
      {"%.2d", "'%.2d': d takes no precision"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.format);
    try {
      LegendNumberFormat::parse(c.format);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      // The whole message is compared, so rewording a reason means changing it here too.
      EXPECT_STREQ(failure.what(), c.reason);
    }
  }
}

// Labels from a table of data ranges: the numbers of all the labels share
// their decimals.
TEST(LegendNumbers, RangeLabelsShareTheirDecimals) {
  // Decimals are chosen over the numbers the labels show, thresholds of empty classes included.
  // Values 1.25 and 2.75 with breaks 2 and 2.5 show 1.25, 2, 2.5 and 2.75; at no decimals 2 and
  // 2.5 would both read 2, so every label gets one. Where fixed notation is ruled out, as for
  // 1e15, the labels use exponents.
  struct Case {
    Values sorted;
    Values thresholds;
    std::vector<std::string> labels;
  } cases[] = {
      {{62.981, 70.113, 70.4024, 74.5171, 74.518, 83.5878},
       {70.2, 74.518},
       {"62.981\u201370.113", "70.402\u201374.517", "74.518\u201383.588"}},
      {{62.981, 70.113, 70.4024, 74.5171}, {70.2}, {"63.0\u201370.1", "70.4\u201374.5"}},
      {{0.012, 0.034, 0.5, 0.77}, {0.1}, {"0.01\u20130.03", "0.50\u20130.77"}},
      {{1000, 4999, 5000, 9000}, {5000}, {"1,000\u20134,999", "5,000\u20139,000"}},
      // A class of one value, and empty classes showing their thresholds.
      {{1.25, 2.5}, {2, 3, 4}, {"1", "2", "3\u20134", "\u2265 4"}},
      {{1.25, 2.75}, {2, 2.5}, {"1.2", "2.0\u20132.5", "2.8"}},
      {{7.5}, {1, 2}, {"< 1", "1\u20132", "8"}},
      {{7.5}, {1, 1.4}, {"< 1.0", "1.0\u20131.4", "7.5"}},
      {{-0.04, 0.04, 12}, {1}, {"-0.04\u20130.04", "12.00"}},
      {{1e15, 3e15}, {2e15}, {"1e+15", "3e+15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sorted));
    EXPECT_EQ(rangeLabels(NumberClasses{c.thresholds}, c.sorted), c.labels);
  }
  // A format by hand replaces the shared decimals and is applied to each number by itself, so both
  // ends of a range carry the percent sign. Here 12.5 prints as 12, a tie going to the even digit.
  const LegendNumberFormat percent = LegendNumberFormat::parse("%.0f%%");
  EXPECT_EQ(rangeLabels(NumberClasses{{50}}, Values{12.5, 40.2, 60.9}, &percent),
            (std::vector<std::string>{"12%\u201340%", "61%"}));
}

// These labels come from the thresholds alone, without data: n breaks give n + 1 labels, open at
// both ends. One break therefore gives no middle range.
TEST(LegendNumbers, HandBreaksShowTheirThresholds) {
  EXPECT_EQ(thresholdLabels(NumberClasses{{1000, 2000}}),
            (std::vector<std::string>{"< 1,000", "1,000\u20132,000", "\u2265 2,000"}));
  EXPECT_EQ(thresholdLabels(NumberClasses{{0.5}}), (std::vector<std::string>{"< 0.5", "\u2265 0.5"}));
  const LegendNumberFormat whole = LegendNumberFormat::parse("%'.1f");
  // 2.25 is a tie at one decimal and prints as 2.2 in both labels that share the break, so
  // neighbouring classes still meet at the same number.
  EXPECT_EQ(thresholdLabels(NumberClasses{{-1500, 0, 2.25}}, &whole),
            (std::vector<std::string>{"< -1,500.0", "-1,500.0\u20130.0", "0.0\u20132.2", "\u2265 2.2"}));
}

}  // namespace
}  // namespace quillmap
