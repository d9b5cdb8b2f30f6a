// Proportional symbols: circles whose area is proportional to a value,
// the largest value at the largest radius.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quillmap {

inline constexpr double kDefaultMaxRadius = 20;

class RadiusScale {
 public:
  RadiusScale() = default;
  // `largestValue` is the greatest value drawn; the scale is empty when it
  // is not positive.
  RadiusScale(double largestValue, double maxRadius) : largest_(largestValue), maxRadius_(maxRadius) {}

  // maxRadius·√(value / largest); 0 for a value that is not positive or not
  // a number. sqrt is correctly rounded, so every build gives the same radii.
  double radius(double value) const;

 private:
  double largest_ = 0;
  double maxRadius_ = kDefaultMaxRadius;
};

// The order circles are drawn in: by value from the largest, equal values
// in record order, and records without a positive value last, in record
// order. `values[i]` is record i's value (NaN for none). The sort's passes
// run on up to `threads` threads, with the same order for any number.
std::vector<std::uint32_t> largestFirstOrder(std::span<const double> values, unsigned threads = 1);

// Values for a legend of sample circles: the largest value, so that the
// legend's largest circle is the map's, and round values (1, 2 or 5 times a
// power of ten) near a quarter and a sixteenth of it, largest first,
// distinct and not below `smallest`.
std::vector<double> sampleValues(double largest, double smallest);

}  // namespace quillmap
