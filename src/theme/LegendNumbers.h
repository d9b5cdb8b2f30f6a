// How a legend writes its numbers: the values of a set rounded alike, to
// the fewest decimals that keep them apart, or in a printf-like format
// given by hand (-legendformat=%.1f%%).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillmap {

// One number conversion between literal texts, read from a format such as
// "%.0f", "%.1f%%" or "%'.0f people". Only the number is formatted, by
// std::to_chars: the user's text never reaches printf.
class LegendNumberFormat {
 public:
  // Literal text, "%%" for a percent sign, and exactly one conversion:
  // % [flags + and '] [.precision] then f, e or g (F, E, G), or d for a
  // whole number. The ' flag groups the digits in threes with commas.
  // Throws Failure, with the reason, otherwise.
  static LegendNumberFormat parse(std::string_view text);

  std::string format(double value) const;

  bool operator==(const LegendNumberFormat&) const = default;

 private:
  std::string before_;
  std::string after_;
  char conversion_ = 'f';
  int precision_ = 6;
  bool plus_ = false;
  bool grouped_ = false;
};

// The fewest decimals, from 0, at which the distinct values of `values`
// stay distinct once rounded; -1 when even the most do not part them or a
// value is too large for fixed notation.
int partingDecimals(std::span<const double> values);

// `value` in fixed notation with `decimals` decimals, digit groups of
// three separated by commas, no sign on a zero.
std::string roundedNumber(double value, int decimals);

// Digits before a point separated in groups of three by commas.
void appendGroupedDigits(std::string& out, std::string_view digits);

}  // namespace quillmap
