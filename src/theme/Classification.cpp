#include "theme/Classification.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "diag/Failure.h"
#include "platform/ParallelRanges.h"
#include "text/Ascii.h"
#include "theme/LegendNumbers.h"

namespace quillmap {
namespace {

// The distinct values of a sorted run and how often each occurs.
struct Distinct {
  std::vector<double> values;
  std::vector<double> weights;
};

Distinct distinctOf(std::span<const double> sorted) {
  Distinct d;
  for (double v : sorted) {
    if (d.values.empty() || d.values.back() != v) {
      d.values.push_back(v);
      d.weights.push_back(1);
    } else {
      d.weights.back() += 1;
    }
  }
  return d;
}

// Sums over prefixes, for the squared deviation of any run of distinct
// values in constant time. Values are taken relative to a middle value so
// the sums of squares keep their precision.
class RunCost {
 public:
  explicit RunCost(const Distinct& d) {
    const std::size_t m = d.values.size();
    const double shift = d.values[m / 2];
    w_.resize(m + 1);
    s_.resize(m + 1);
    q_.resize(m + 1);
    for (std::size_t i = 0; i < m; ++i) {
      const double x = d.values[i] - shift;
      w_[i + 1] = w_[i] + d.weights[i];
      s_[i + 1] = s_[i] + d.weights[i] * x;
      q_[i + 1] = q_[i] + d.weights[i] * x * x;
    }
  }
  // The squared deviation of distinct values first..last from their mean.
  double operator()(std::size_t first, std::size_t last) const {
    const double w = w_[last + 1] - w_[first];
    const double s = s_[last + 1] - s_[first];
    const double cost = (q_[last + 1] - q_[first]) - s * s / w;
    return cost > 0 ? cost : 0;
  }

 private:
  std::vector<double> w_, s_, q_;
};

// Fewer distinct values than this are not worth another thread.
constexpr std::size_t kParallelValues = 4096;

// One layer of the dynamic programme: for each i in [lo, hi], the best
// start j of the last class over [optLo, optHi], given the previous
// layer's costs. The best start never decreases with i, so each half only
// searches its side of the middle's best start.
struct Layer {
  const RunCost& cost;
  const std::vector<double>& previous;
  std::vector<double>& current;
  std::uint32_t* start;
  std::size_t layer;

  // The best start for `mid`, its cost kept.
  std::size_t settle(std::size_t mid, std::size_t optLo, std::size_t optHi) const {
    const std::size_t from = std::max(optLo, layer);
    const std::size_t to = std::min(mid, optHi);
    double best = std::numeric_limits<double>::infinity();
    std::size_t bestJ = from;
    for (std::size_t j = from; j <= to; ++j) {
      const double total = previous[j - 1] + cost(j, mid);
      if (total < best) {
        best = total;
        bestJ = j;
      }
    }
    current[mid] = best;
    start[mid] = static_cast<std::uint32_t>(bestJ);
    return bestJ;
  }

  void solve(std::size_t lo, std::size_t hi, std::size_t optLo, std::size_t optHi) const {
    while (lo <= hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      const std::size_t bestJ = settle(mid, optLo, optHi);
      if (mid > lo) solve(lo, mid - 1, optLo, bestJ);
      // The right half by iteration keeps the recursion depth at log m.
      lo = mid + 1;
      optLo = bestJ;
    }
  }

  // The same, the two halves of the top `depth` levels on two threads:
  // they write apart and read only the previous layer, and each value is
  // worked out over the same bounds as in solve.
  void solveOnThreads(std::size_t lo, std::size_t hi, std::size_t optLo, std::size_t optHi, int depth) const {
    if (depth == 0 || hi - lo < kParallelValues) return solve(lo, hi, optLo, optHi);
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::size_t bestJ = settle(mid, optLo, optHi);
    platform::forEachRange(2, 2, 1, [&](std::size_t half, std::size_t, std::size_t) {
      if (half == 0 && mid > lo) solveOnThreads(lo, mid - 1, optLo, bestJ, depth - 1);
      if (half == 1 && mid < hi) solveOnThreads(mid + 1, hi, bestJ, optHi, depth - 1);
    });
  }
};

std::vector<double> thresholdsOf(std::vector<double> candidates, double minimum) {
  std::vector<double> thresholds;
  for (double t : candidates) {
    if (t > minimum && (thresholds.empty() || t > thresholds.back())) thresholds.push_back(t);
  }
  return thresholds;
}

}  // namespace

int NumberClasses::classOf(double value) const {
  return static_cast<int>(std::upper_bound(thresholds.begin(), thresholds.end(), value) -
                          thresholds.begin());
}

std::vector<double> naturalBreaks(std::span<const double> sorted, int classes, unsigned threads) {
  const Distinct d = distinctOf(sorted);
  const std::size_t m = d.values.size();
  if (m == 0 || classes <= 1) return {};
  const std::size_t k = static_cast<std::size_t>(classes);
  if (m <= k) return {d.values.begin() + 1, d.values.end()};

  const RunCost cost(d);
  std::vector<double> previous(m), current(m);
  for (std::size_t i = 0; i < m; ++i) previous[i] = cost(0, i);
  // starts[(q-1)·m + i]: where the last of q+1 classes over values 0..i begins.
  std::vector<std::uint32_t> starts((k - 1) * m);
  int depth = 0;  // 2^depth threads at the most
  while ((1u << (depth + 1)) <= threads) ++depth;
  for (std::size_t q = 1; q < k; ++q) {
    Layer{cost, previous, current, starts.data() + (q - 1) * m, q}.solveOnThreads(q, m - 1, q, m - 1, depth);
    std::swap(previous, current);
  }
  std::vector<double> thresholds(k - 1);
  std::size_t last = m - 1;
  for (std::size_t q = k - 1; q >= 1; --q) {
    const std::size_t j = starts[(q - 1) * m + last];
    thresholds[q - 1] = d.values[j];
    last = j - 1;
  }
  return thresholds;
}

namespace {

// The value `fraction` (= i / k, when given so) of the way from a to b. Two
// values near the ends of a double's range are further apart than a double
// holds: each end then takes its share, which never overflows.
double between(double a, double b, double fraction, double i = 0, double k = 0) {
  const double span = b - a;
  if (std::isfinite(span)) return k != 0 ? a + span * i / k : a + fraction * span;
  return a * (1 - fraction) + b * fraction;
}

}  // namespace

NumberClasses computeClasses(std::vector<double> values, BreakMethod method, int classes) {
  std::erase_if(values, [](double v) { return !std::isfinite(v); });
  std::sort(values.begin(), values.end());
  return classesOfSorted(values, method, classes);
}

NumberClasses classesOfSorted(std::span<const double> values, BreakMethod method, int classes, unsigned threads) {
  NumberClasses result;
  if (values.empty() || classes <= 1) return result;
  const double minimum = values.front();
  const double maximum = values.back();
  const std::size_t k = static_cast<std::size_t>(classes);
  std::vector<double> candidates;
  switch (method) {
    case BreakMethod::Quantile: {
      // Type 7: position (n−1)·i/k, between the two values around it; the
      // position in integers, so no rounding moves a threshold.
      const std::uint64_t n = values.size();
      for (std::uint64_t i = 1; i < k; ++i) {
        const std::uint64_t num = (n - 1) * i;
        const std::uint64_t lo = num / k;
        const double fraction = static_cast<double>(num % k) / static_cast<double>(k);
        const double below = values[static_cast<std::size_t>(lo)];
        const double above = values[static_cast<std::size_t>(std::min(lo + 1, n - 1))];
        candidates.push_back(fraction == 0 ? below : between(below, above, fraction));
      }
      break;
    }
    case BreakMethod::EqualInterval:
      for (std::size_t i = 1; i < k; ++i) {
        candidates.push_back(between(minimum, maximum, static_cast<double>(i) / static_cast<double>(k),
                                     static_cast<double>(i), static_cast<double>(k)));
      }
      break;
    case BreakMethod::Natural:
      candidates = naturalBreaks(values, classes, threads);
      break;
  }
  result.thresholds = thresholdsOf(std::move(candidates), minimum);
  if (method == BreakMethod::Quantile) {
    // A threshold between two neighbouring values can leave a class with
    // none: quantile classes are groups of the values, so it goes.
    std::vector<double> kept;
    auto next = values.begin();
    for (double t : result.thresholds) {
      auto at = std::lower_bound(next, values.end(), t);
      if (at != next) {
        kept.push_back(t);
        next = at;
      }
    }
    result.thresholds = std::move(kept);
  }
  return result;
}

NumberClasses parseBreakList(std::string_view text) {
  NumberClasses result;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view item = text::trimBlanks(text.substr(start, comma - start));
    double value = 0;
    const char* first = item.data();
    const char* last = item.data() + item.size();
    if (!item.empty() && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (item.empty() || error != std::errc() || end != last || !std::isfinite(value)) {
      throw Failure("'" + std::string(item) + "' is not a number");
    }
    if (!result.thresholds.empty() && value <= result.thresholds.back()) {
      throw Failure("the breaks must increase");
    }
    result.thresholds.push_back(value);
    start = comma + 1;
  }
  if (result.classCount() > kMaxClasses) {
    throw Failure("at most " + std::to_string(kMaxClasses - 1) + " breaks");
  }
  return result;
}

std::string numberLabel(double value) {
  if (!std::isfinite(value)) return value != value ? "NaN" : (value < 0 ? "-\u221e" : "\u221e");
  char buffer[400];
  const double magnitude = std::fabs(value);
  std::to_chars_result written{};
  if (magnitude >= 1e15 || (magnitude < 1e-4 && magnitude > 0)) {
    written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, written.ptr);
  }
  // Six significant digits: count the digits before the point, or the
  // zeros after it.
  int integerDigits = 1;
  for (double power = 10; magnitude >= power && integerDigits < 16; power *= 10) ++integerDigits;
  int leadingZeros = 0;
  for (double power = 0.1; magnitude > 0 && magnitude < power && leadingZeros < 4; power /= 10) ++leadingZeros;
  const int decimals = magnitude < 1 ? 6 + leadingZeros : std::max(0, 6 - integerDigits);
  written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  std::string out;
  if (text.front() == '-') {
    text.remove_prefix(1);
    if (text != "0") out += '-';
  }
  const std::size_t point = std::min(text.find('.'), text.size());
  appendGroupedDigits(out, text.substr(0, point));
  out += text.substr(point);
  return out;
}

std::vector<std::string> rangeLabels(const NumberClasses& classes, std::span<const double> sorted,
                                     const LegendNumberFormat* format) {
  // The numbers each label shows, NaN for a side it does not have.
  struct Shown {
    double low, high;
    const char* prefix;  // before a lone threshold
  };
  std::vector<Shown> shown;
  const double none = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double>& t = classes.thresholds;
  const int count = classes.classCount();
  for (int i = 0; i < count; ++i) {
    const auto first = i == 0 ? sorted.begin()
                              : std::lower_bound(sorted.begin(), sorted.end(), t[static_cast<std::size_t>(i - 1)]);
    const auto end = i == count - 1
                         ? sorted.end()
                         : std::lower_bound(sorted.begin(), sorted.end(), t[static_cast<std::size_t>(i)]);
    if (first < end) {
      shown.push_back({*first, *first == *(end - 1) ? none : *(end - 1), ""});
    } else if (i == 0) {
      shown.push_back({t.front(), none, "< "});
    } else if (i == count - 1) {
      shown.push_back({t.back(), none, "\u2265 "});
    } else {
      shown.push_back({t[static_cast<std::size_t>(i - 1)], t[static_cast<std::size_t>(i)], ""});
    }
  }
  // One number of decimals for all, the fewest that keep them apart.
  std::vector<double> numbers;
  for (const Shown& s : shown) {
    numbers.push_back(s.low);
    if (!std::isnan(s.high)) numbers.push_back(s.high);
  }
  const int decimals = format ? -1 : partingDecimals(numbers);
  auto text = [&](double value) {
    if (format) return format->format(value);
    return decimals < 0 ? numberLabel(value) : roundedNumber(value, decimals);
  };
  std::vector<std::string> labels;
  for (const Shown& s : shown) {
    labels.push_back(s.prefix + text(s.low) + (std::isnan(s.high) ? "" : "\u2013" + text(s.high)));
  }
  return labels;
}

std::vector<std::string> thresholdLabels(const NumberClasses& classes, const LegendNumberFormat* format) {
  auto text = [&](double value) { return format ? format->format(value) : numberLabel(value); };
  const std::vector<double>& t = classes.thresholds;
  std::vector<std::string> labels{"< " + text(t.front())};
  for (std::size_t i = 1; i < t.size(); ++i) labels.push_back(text(t[i - 1]) + "\u2013" + text(t[i]));
  labels.push_back("\u2265 " + text(t.back()));
  return labels;
}

int CategoryClasses::add(std::string_view value) {
  auto it = index_.find(value);
  if (it != index_.end()) return it->second;
  const int next = static_cast<int>(values_.size());
  index_.emplace(std::string(value), next);
  values_.emplace_back(value);
  return next;
}

int CategoryClasses::classOf(std::string_view value) const {
  auto it = index_.find(value);
  return it == index_.end() ? -1 : it->second;
}

}  // namespace quillmap
