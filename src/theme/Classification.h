// Classes for a thematic map, computed once over a field's values before
// any record is drawn; finding a record's class afterwards is a pure
// lookup, safe from several threads.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "theme/LegendNumbers.h"

namespace quillmap {

enum class BreakMethod { Quantile, EqualInterval, Natural };

inline constexpr int kMinClasses = 2;
inline constexpr int kMaxClasses = 12;

// Classes of numbers by thresholds: class 0 holds the values below
// thresholds[0], class i those from thresholds[i-1] up to (not including)
// thresholds[i], the last class the rest. Thresholds strictly increase.
struct NumberClasses {
  std::vector<double> thresholds;

  int classCount() const { return static_cast<int>(thresholds.size()) + 1; }
  int classOf(double value) const;
  bool operator==(const NumberClasses&) const = default;
};

// How numbers are cut into classes: by a method, or at thresholds given by
// hand.
using Breaks = std::variant<BreakMethod, NumberClasses>;

// The classes of `values` (any order; values that are not finite are left
// out) by `method` into at most `classes` classes. Fewer come out where
// the values do not make that many distinct classes: coinciding quantiles,
// fewer distinct values than classes, all values equal (one class).
// Quantiles are those of R's default (type 7) and numpy's `linear`;
// natural breaks are the exact Jenks–Fisher optimum (least sum of squared
// deviations from the class means).
NumberClasses computeClasses(std::vector<double> values, BreakMethod method, int classes);
// The same over values already finite and in ascending order; natural
// breaks on up to `threads` threads, with the same result for any number.
NumberClasses classesOfSorted(std::span<const double> sorted, BreakMethod method, int classes,
                              unsigned threads = 1);

// The thresholds of the optimal partition of `sorted` (ascending, finite)
// into at most `classes` classes; each threshold is the least value of its
// class. O(k·m·log m) over the m distinct values, the top levels of each
// layer's halving on up to `threads` threads.
std::vector<double> naturalBreaks(std::span<const double> sorted, int classes, unsigned threads = 1);

// Thresholds given by hand, `10,20,50`: numbers separated by commas,
// strictly increasing. Throws Failure, with the reason, otherwise.
NumberClasses parseBreakList(std::string_view text);

// One label per class: the least and the greatest value in the class,
// `1,000–4,999`, or the one value; a class without values shows its
// thresholds (`< 10`, `10–20`, `≥ 50`). `sorted` is the classified values
// in ascending order. The numbers are rounded alike, to the fewest
// decimals that keep them apart (`63.0–70.1`, `70.4–74.5`), unless
// `format` is given.
std::vector<std::string> rangeLabels(const NumberClasses& classes, std::span<const double> sorted,
                                     const LegendNumberFormat* format = nullptr);

// One label per class of thresholds given by hand, the thresholds as
// given whatever the values: `< 1,000`, `1,000–2,000`, `≥ 2,000`.
std::vector<std::string> thresholdLabels(const NumberClasses& classes, const LegendNumberFormat* format = nullptr);

// A number for a reader: six significant digits, digit groups of three
// separated by commas, no exponent below 1e15.
std::string numberLabel(double value);

// Classes of text by first appearance: the first distinct value is class 0.
class CategoryClasses {
 public:
  // The value's class, a new one for a value not seen before.
  int add(std::string_view value);
  // The value's class, or -1 for a value never added.
  int classOf(std::string_view value) const;
  int classCount() const { return static_cast<int>(values_.size()); }
  const std::vector<std::string>& values() const { return values_; }

 private:
  std::map<std::string, int, std::less<>> index_;
  std::vector<std::string> values_;
};

}  // namespace quillmap
