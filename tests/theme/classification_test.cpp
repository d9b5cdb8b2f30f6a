/*
 * Checks how numbers and category names are put into classes and how the classes are labelled.
 * Thresholds come from computeClasses or from a list typed by hand, and classOf then maps a value
 * to the number of thresholds at or below it, so a value equal to a threshold belongs to the class
 * above. Natural breaks are judged against a slow exhaustive programme by their total squared
 * deviation. The label tests feed thresholds and sorted values to rangeLabels directly, without
 * computing breaks first.
 */
#include "theme/Classification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "diag/Failure.h"

namespace quillmap {
namespace {

using Values = std::vector<double>;

// Fisher's O(k·n²) programme over the raw sorted values, as Jenks gave it:
// the least total squared deviation over all partitions into k runs.
double bruteForceOptimum(Values v, int k) {
  // v is a copy, so sorting it leaves the caller's order alone. The values must not be empty, and
  // k must lie between 1 and their number, or the last cell stays infinite.
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  auto ssd = [&](std::size_t a, std::size_t b) {  // values a..b inclusive
    double mean = 0;
    for (std::size_t i = a; i <= b; ++i) mean += v[i];
    mean /= static_cast<double>(b - a + 1);
    double s = 0;
    for (std::size_t i = a; i <= b; ++i) s += (v[i] - mean) * (v[i] - mean);
    return s;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // best[q][i] is the least deviation of the first i + 1 sorted values cut into q + 1 runs. Cells
  // with fewer values than runs stay infinite, so no minimum can pick them.
  std::vector<Values> best(static_cast<std::size_t>(k), Values(n, inf));
  for (std::size_t i = 0; i < n; ++i) best[0][i] = ssd(0, i);
  for (std::size_t q = 1; q < static_cast<std::size_t>(k); ++q) {
    for (std::size_t i = q; i < n; ++i) {
      // j is where the last run starts, and the values before it fill the q earlier runs. As q is
      // at least 1, j - 1 cannot wrap below zero.
      for (std::size_t j = q; j <= i; ++j) best[q][i] = std::min(best[q][i], best[q - 1][j - 1] + ssd(j, i));
    }
  }
  return best[static_cast<std::size_t>(k) - 1][n - 1];
}

// Scores the grouping that classOf really produces, not one derived from the thresholds, so a
// value sent to the wrong side of a break shows up as extra deviation.
double totalDeviation(const Values& values, const NumberClasses& classes) {
  std::vector<Values> members(static_cast<std::size_t>(classes.classCount()));
  for (double v : values) members[static_cast<std::size_t>(classes.classOf(v))].push_back(v);
  double total = 0;
  for (const Values& m : members) {
    // An empty class has no mean: dividing by its size would give NaN and spoil the total.
    if (m.empty()) continue;
    double mean = 0;
    for (double v : m) mean += v;
    mean /= static_cast<double>(m.size());
    for (double v : m) total += (v - mean) * (v - mean);
  }
  return total;
}

TEST(NaturalBreaks, ReachTheOptimumOfTheFullProgramme) {
  std::mt19937 random(14);
  // Small distinct counts force many ties, as with 80 values drawn from only 5. They apply to the
  // odd rounds; the even rounds draw skewed whole numbers instead.
  struct Case {
    int n, k, distinct;
  } cases[] = {{10, 3, 1000}, {40, 5, 1000}, {60, 7, 12}, {80, 4, 5}, {120, 12, 1000}, {30, 2, 3}, {50, 6, 1000000}};
  for (const Case& c : cases) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(testing::Message() << "n=" << c.n << " k=" << c.k << " distinct=" << c.distinct << " round " << round);
      Values values;
      std::uniform_int_distribution<int> pick(0, c.distinct - 1);
      std::lognormal_distribution<double> skew(0, 1);
      for (int i = 0; i < c.n; ++i) values.push_back(round % 2 ? pick(random) * 0.5 : std::floor(skew(random) * 100));
      NumberClasses classes = computeClasses(values, BreakMethod::Natural, c.k);
      Values sorted = values;
      std::sort(sorted.begin(), sorted.end());
      const auto distinct = static_cast<int>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
      // Equal values cannot be parted, so there are never more classes than distinct values. The
      // optimum below is therefore asked for that reduced count too.
      EXPECT_EQ(classes.classCount(), std::min(c.k, distinct));
      const double optimum = bruteForceOptimum(values, std::min(c.k, distinct));
      // The deviations are compared, not the thresholds, because different partitions can tie for
      // the optimum. The tolerance is relative, but does not shrink below 1e-9 when the optimum is
      // under 1.
      EXPECT_NEAR(totalDeviation(values, classes), optimum, 1e-9 * std::max(1.0, optimum));
    }
  }
}

TEST(NaturalBreaks, SeparateClearGroups) {
  Values values{1, 2, 3, 101, 102, 103, 1001, 1002};
  // A threshold is the lowest value of the class above it, not a midpoint: the groups start at 1,
  // 101 and 1001, and the first start needs no break.
  EXPECT_EQ(computeClasses(values, BreakMethod::Natural, 3).thresholds, (Values{101, 1001}));
  // Large offsets keep their precision: the sums are taken about a middle value.
  for (double& v : values) v += 1e9;
  EXPECT_EQ(computeClasses(values, BreakMethod::Natural, 3).thresholds, (Values{1e9 + 101, 1e9 + 1001}));
}

// Enough distinct values that the top levels of each layer run on their
// own threads: the same thresholds as on one.
TEST(NaturalBreaks, TheSameOnAnyThreads) {
  std::mt19937 random(11);
  std::lognormal_distribution<double> skew(0, 1.5);
  Values values;
  for (int i = 0; i < 60000; ++i) values.push_back(std::floor(skew(random) * 1000) / 10);
  std::sort(values.begin(), values.end());
  for (int k : {2, 5, 9}) {
    const Values one = naturalBreaks(values, k, 1);
    // Checked first, so that the runs below cannot agree merely by all returning too few breaks.
    // Their comparison is exact, with no tolerance for rounding.
    ASSERT_EQ(one.size(), static_cast<std::size_t>(k - 1));
    for (unsigned threads : {2u, 3u, 8u, 64u}) EXPECT_EQ(naturalBreaks(values, k, threads), one) << k << ", " << threads;
  }
}

// A quantile q of n sorted values sits at position q * (n - 1), here 0.25 * 9 = 2.25, a quarter of
// the way from 3 to 4. In the eight-value case the quantiles are 0, 0 and 0.25; a break at the
// minimum 0 would leave an empty class below it, so only 0.25 remains.
TEST(Breaks, QuantilesAreNumpysLinearOnes) {
  Values values{10, 1, 9, 2, 8, 3, 7, 4, 6, 5};
  // numpy.quantile(range(1, 11), [0.25, 0.5, 0.75]) = 3.25, 5.5, 7.75
  NumberClasses classes = computeClasses(values, BreakMethod::Quantile, 4);
  EXPECT_EQ(classes.thresholds, (Values{3.25, 5.5, 7.75}));
  EXPECT_EQ(classes.classOf(3), 0);
  EXPECT_EQ(classes.classOf(4), 1);
  EXPECT_EQ(classes.classOf(5.5), 2);
  EXPECT_EQ(classes.classOf(10), 3);
  // Coinciding quantiles make one class: 0 is more than half the values.
  EXPECT_EQ(computeClasses({0, 0, 0, 0, 0, 0, 1, 2}, BreakMethod::Quantile, 4).thresholds, (Values{0.25}));
}

TEST(Breaks, EqualIntervalsSplitTheRange) {
  NumberClasses classes = computeClasses({0, 100, 7, 50}, BreakMethod::EqualInterval, 4);
  EXPECT_EQ(classes.thresholds, (Values{25, 50, 75}));
  EXPECT_EQ(classes.classOf(0), 0);
  EXPECT_EQ(classes.classOf(50), 2);
  // The maximum stays in the last class and does not open a fifth one.
  EXPECT_EQ(classes.classOf(100), 3);
}

TEST(Breaks, EdgeCasesGiveFewerClasses) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (BreakMethod method : {BreakMethod::Quantile, BreakMethod::EqualInterval, BreakMethod::Natural}) {
    SCOPED_TRACE(static_cast<int>(method));
    EXPECT_EQ(computeClasses({}, method, 5).classCount(), 1);
    EXPECT_EQ(computeClasses({42}, method, 5).classCount(), 1);
    EXPECT_EQ(computeClasses({7, 7, 7, 7}, method, 5).classCount(), 1);
    // NaN and both infinities are left out before classing, which leaves the single distinct value
    // 3.
    EXPECT_EQ(computeClasses({nan, 3, inf, 3, -inf}, method, 5).classCount(), 1);
  }
  // Two distinct values: two groups; equal intervals keep their empty
  // intervals between.
  for (BreakMethod method : {BreakMethod::Quantile, BreakMethod::Natural}) {
    // The quantiles of 1, 1, 5, 5, 5 fall at 1, 3.4, 5 and 5. No value lies between 3.4 and 5, so
    // keeping both would add an empty class, and two classes are expected.
    NumberClasses two = computeClasses({1, 5, 1, 5, 5, nan}, method, 5);
    EXPECT_EQ(two.classCount(), 2);
    EXPECT_EQ(two.classOf(1), 0);
    EXPECT_EQ(two.classOf(5), 1);
  }
  NumberClasses equal = computeClasses({1, 5, 1, 5, 5, nan}, BreakMethod::EqualInterval, 4);
  // The range 1 to 5 is cut into steps of 1 even though no value falls in the two middle classes.
  EXPECT_EQ(equal.thresholds, (Values{2, 3, 4}));
  EXPECT_EQ(equal.classOf(5), 3);
  EXPECT_EQ(computeClasses({1, 2, 3}, BreakMethod::Natural, 5).thresholds, (Values{2, 3}));
}

TEST(Breaks, ByHandAreIncreasingNumbers) {
  const NumberClasses classes = parseBreakList("10, 20,50");
  EXPECT_EQ(classes.thresholds, (Values{10, 20, 50}));
  EXPECT_EQ(classes.classOf(9.99), 0);
  EXPECT_EQ(classes.classOf(10), 1);
  EXPECT_EQ(classes.classOf(1e9), 3);
  EXPECT_EQ(parseBreakList("-1.5,+2,3e3").thresholds, (Values{-1.5, 2, 3000}));
  struct Bad {
    const char* text;
    const char* reason;
  };
  // The first item at fault is quoted, an empty one as ''. 1e999 overflows a double and is refused
  // rather than read as infinity. Eleven breaks are the limit, which makes twelve classes.
  const Bad cases[] = {
      {"", "'' is not a number"},
      {"10,", "'' is not a number"},
      {"10,,20", "'' is not a number"},
      {"a", "'a' is not a number"},
      {"nan", "'nan' is not a number"},
      {"1e999", "'1e999' is not a number"},
      {"10,5", "the breaks must increase"},
      {"10,10", "the breaks must increase"},
      {"1,2,3,4,5,6,7,8,9,10,11,12", "at most 11 breaks"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseBreakList(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), c.reason);
    }
  }
}

// Whole numbers keep all their digits and others are cut to six significant ones: 1234.5678 gives
// 1,234.57. Very large and very small magnitudes switch to an exponent, and negative zero loses
// its sign.
TEST(Labels, NumbersForReaders) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0, "0"}, {1000, "1,000"}, {4999, "4,999"}, {-1234567, "-1,234,567"}, {12.5, "12.5"},
               {0.1234567, "0.123457"}, {0.00012345, "0.00012345"}, {1234.5678, "1,234.57"}, {999999.5, "1,000,000"}, {-0.0000001, "-1e-07"},
               {2.5e15, "2.5e+15"}, {-0.0, "0"}, {100, "100"}};
  for (const Case& c : cases) EXPECT_EQ(numberLabel(c.value), c.text) << c.value;
}

TEST(Labels, ClassesShowTheirValues) {
  // With breaks at 5000, 6000 and 9000, the second class holds only 5000 and shows one number. The
  // third holds nothing, so it falls back to its thresholds.
  Values sorted{1000, 2000, 4999, 5000, 5000, 9000};
  NumberClasses classes{{5000, 6000, 9000}};
  EXPECT_EQ(rangeLabels(classes, sorted),
            (std::vector<std::string>{"1,000\u20134,999", "5,000", "6,000\u20139,000", "9,000"}));
  NumberClasses byHand{{10, 20, 50}};
  // Empty classes at either end have one threshold only, hence the < and ≥ forms.
  EXPECT_EQ(rangeLabels(byHand, Values{15, 16}),
            (std::vector<std::string>{"< 10", "15\u201316", "20\u201350", "\u2265 50"}));
}

TEST(Categories, InOrderOfFirstAppearance) {
  CategoryClasses categories;
  // add returns the index of a name it already holds instead of a new one, and names are matched
  // with their case.
  EXPECT_EQ(categories.add("forest"), 0);
  EXPECT_EQ(categories.add("water"), 1);
  EXPECT_EQ(categories.add("forest"), 0);
  EXPECT_EQ(categories.add("Forest"), 2);
  EXPECT_EQ(categories.classOf("water"), 1);
  // Looking up an unknown name gives -1 and does not add it: the list below still has three
  // entries.
  EXPECT_EQ(categories.classOf("urban"), -1);
  EXPECT_EQ(categories.values(), (std::vector<std::string>{"forest", "water", "Forest"}));
}

}  // namespace
}  // namespace quillmap
