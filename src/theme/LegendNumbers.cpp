/*
 * Turns numbers into legend text, either by a printf-like pattern or with the fewest decimals that
 * keep a set of values apart. A pattern is parsed once into the text before, the conversion and
 * the text after, and is then applied to each value. Without one, partingDecimals finds a count of
 * decimals that roundedNumber takes; both go through fixedText, so what was found distinct also
 * reads distinct. Digits come from std::to_chars, so the locale has no influence.
 */
#include "theme/LegendNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "diag/Failure.h"

namespace quillmap {
namespace {

// Past this many decimals a double has no digits left to tell apart.
constexpr int kMostDecimals = 20;
// Fixed notation from here on would show digits a double does not hold.
constexpr double kLargestFixed = 1e15;
// Together with the 309 integer digits of the largest double, a sign and a point, this makes at
// most 331 characters in fixed notation, which the 400-byte buffers hold.
constexpr int kMostPrecision = 20;

// Fixed notation with `decimals` decimals, exactly rounded; "-" left off
// a zero, so that -0.04 and 0.04 at one decimal both read 0.0.
std::string fixedText(double value, int decimals) {
  char buffer[400];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, written.ptr);
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// The sign, then the digits before the point grouped, then the rest.
std::string grouped(std::string_view text) {
  std::string out;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    out += text.front();
    text.remove_prefix(1);
  }
  // Stops at the first character that is not a digit, so decimals and exponents are left
  // ungrouped: `-1234567.5` becomes `-1,234,567.5`. With digits only, the search finds nothing and
  // the minimum takes the whole text.
  const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
  appendGroupedDigits(out, text.substr(0, digits));
  out += text.substr(digits);
  return out;
}

}  // namespace

// A comma goes before a digit when the digits left, itself included, are a multiple of three: in
// `1000` that is at the second digit. The first digit is excepted, or `100` would start with a
// comma. Expects digits only, without a sign.
void appendGroupedDigits(std::string& out, std::string_view digits) {
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
}

// Exactly one conversion is required. `literal` points at the text before it until it is found,
// then at the text after it, so `%'.1f km` gives grouping, one decimal and the suffix ` km`.
LegendNumberFormat LegendNumberFormat::parse(std::string_view text) {
  LegendNumberFormat format;
  bool seen = false;
  std::string* literal = &format.before_;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *literal += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      *literal += '%';
      ++i;
      continue;
    }
    const std::size_t start = i++;
    bool plus = false, grouping = false;
    for (; i < text.size() && (text[i] == '+' || text[i] == '\''); ++i) (text[i] == '+' ? plus : grouping) = true;
    std::optional<int> precision;
    if (i < text.size() && text[i] == '.') {
      int digits = 0;
      for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capped one above the limit, so a long run of digits cannot overflow and still fails the
        // check below: `.999` goes 9, 21, 21.
        digits = std::min(digits * 10 + (text[i] - '0'), kMostPrecision + 1);
      }
      // A point without digits means precision 0, as in printf.
      precision = digits;
    }
    const char conversion = i < text.size() ? text[i] : '\0';
    const std::string written(text.substr(start, i + 1 - start));
    if (conversion == '\0' || std::string_view("fFeEgGd").find(conversion) == std::string_view::npos) {
      throw Failure("'" + written +
                    "' is not a number conversion: % with the flags + and ', a precision, then f, e, g or d "
                    "(%.1f, %'.0f)");
    }
    if (seen) throw Failure("more than one number conversion: write a percent sign as %%");
    if (precision && *precision > kMostPrecision) {
      throw Failure("'" + written + "': a precision of at most " + std::to_string(kMostPrecision));
    }
    if (precision && conversion == 'd') throw Failure("'" + written + "': d takes no precision");
    format.conversion_ = conversion;
    // `d` is written as fixed notation without decimals, so it rounds: 2.6 reads 3. The others
    // default to printf's six.
    format.precision_ = conversion == 'd' ? 0 : precision.value_or(6);
    format.plus_ = plus;
    format.grouped_ = grouping;
    seen = true;
    literal = &format.after_;
  }
  if (!seen) throw Failure("no number conversion such as %.1f or %.0f");
  return format;
}

std::string LegendNumberFormat::format(double value) const {
  std::string number;
  // Values that are not finite skip the sign flag and grouping but still get the text around them.
  if (!std::isfinite(value)) {
    number = value != value ? "NaN" : (value < 0 ? "-\u221e" : "\u221e");
  } else {
    std::chars_format style = std::chars_format::fixed;
    const char lower = static_cast<char>(conversion_ | 0x20);
    if (lower == 'e') style = std::chars_format::scientific;
    if (lower == 'g') style = std::chars_format::general;
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, style, precision_);
    number.assign(buffer, written.ptr);
    // std::to_chars writes a lower-case exponent mark, so the upper-case conversions replace it
    // afterwards.
    if (conversion_ == 'E' || conversion_ == 'G') {
      std::transform(number.begin(), number.end(), number.begin(), [](char c) { return c == 'e' ? 'E' : c; });
    }
    if (plus_ && number.front() != '-') number.insert(number.begin(), '+');
    if (grouped_) number = grouped(number);
  }
  return before_ + number + after_;
}

// Returns 0 for no values, and -1 when a value is too large for fixed notation or when even the
// most decimals leave two values alike. For 70.1 and 70.4, no decimals gives 70 twice, so the
// result is 1.
int partingDecimals(std::span<const double> values) {
  std::vector<double> distinct(values.begin(), values.end());
  std::sort(distinct.begin(), distinct.end());
  // Equal values could never be told apart, so repeats must go before the search.
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  double largest = 0;
  for (double value : distinct) {
    if (!(std::fabs(value) < kLargestFixed)) return -1;
    largest = std::max(largest, std::fabs(value));
  }
  // From the largest value's first significant digit: 0.5 and 0.55 are
  // not 0 and 1. The exponent read from the digits is the same anywhere.
  int first = 0;
  if (largest > 0 && largest < 1) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, largest, std::chars_format::scientific, 0);
    int exponent = 0;
    // For 0.05 the text is `5e-02`, so the search starts at 2 decimals. A value such as 0.97
    // rounds up to `1e+00`; std::from_chars takes no plus sign and leaves the exponent at 0.
    std::from_chars(std::find(buffer, written.ptr, 'e') + 1, written.ptr, exponent);
    first = std::min(-exponent, kMostDecimals);
  }
  for (int decimals = first; decimals <= kMostDecimals; ++decimals) {
    bool apart = true;
    std::string last;
    // Comparing neighbours is enough: rounding keeps the ascending order, so equal texts stand
    // next to each other.
    for (std::size_t i = 0; i < distinct.size() && apart; ++i) {
      std::string text = fixedText(distinct[i], decimals);
      apart = i == 0 || text != last;
      last = std::move(text);
    }
    if (apart) return decimals;
  }
  return -1;
}

// For example 1234.56 at one decimal reads `1,234.6`.
std::string roundedNumber(double value, int decimals) { return grouped(fixedText(value, decimals)); }

}  // namespace quillmap
