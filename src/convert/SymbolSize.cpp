#include "convert/SymbolSize.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace quillmap {
namespace {

// The greatest of 1, 2 and 5 times a power of ten not above `value`
// (value > 0), by multiplication only.
double niceBelow(double value) {
  double power = 1;
  while (power > value) power /= 10;
  while (power * 10 <= value) power *= 10;
  for (double step : {5.0, 2.0, 1.0}) {
    if (step * power <= value) return step * power;
  }
  return power;
}

}  // namespace

double RadiusScale::radius(double value) const {
  if (!(value > 0) || !(largest_ > 0) || !std::isfinite(value)) return 0;
  return maxRadius_ * std::sqrt(std::min(value, largest_) / largest_);
}

std::vector<std::uint32_t> largestFirstOrder(std::span<const double> values) {
  std::vector<std::uint32_t> order(values.size());
  std::iota(order.begin(), order.end(), 0u);
  auto key = [&](std::uint32_t i) { return values[i] > 0 && std::isfinite(values[i]) ? values[i] : 0.0; };
  // Ties by record number: a total order, so no stable sort is needed.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return key(a) != key(b) ? key(a) > key(b) : a < b;
  });
  return order;
}

std::vector<double> sampleValues(double largest, double smallest) {
  std::vector<double> samples;
  if (!(largest > 0) || !std::isfinite(largest)) return samples;
  for (double fraction : {1.0, 0.25, 0.0625}) {
    const double value = niceBelow(largest * fraction);
    if (value < smallest && !samples.empty()) break;
    if (samples.empty() || value < samples.back()) samples.push_back(value);
  }
  return samples;
}

}  // namespace quillmap
