#include "theme/SymbolSize.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "algo/RadixSort.h"
#include "platform/ParallelRanges.h"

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

std::vector<std::uint32_t> largestFirstOrder(std::span<const double> values, unsigned threads) {
  // The keys sit beside the rows, so the sort reads its memory in order.
  struct Entry {
    double key;
    std::uint32_t row;
  };
  const std::size_t n = values.size();
  platform::FilledVector<Entry> entries(n);
  platform::forEachRange(threads, n, platform::kRowsPerThread, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const double v = values[i];
      entries[i] = {v > 0 && std::isfinite(v) ? v : 0.0, static_cast<std::uint32_t>(i)};
    }
  });
  // Stable, so equal keys keep record order: the largest key first.
  algo::parallelRadixSort(
      entries, [](const Entry& e) { return ~algo::orderedBits(e.key); }, threads, algo::kSortedPerThread);
  std::vector<std::uint32_t> order(n);
  platform::forEachRange(threads, n, platform::kRowsPerThread, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) order[i] = entries[i].row;
  });
  return order;
}

std::vector<double> sampleValues(double largest, double smallest) {
  std::vector<double> samples;
  if (!(largest > 0) || !std::isfinite(largest)) return samples;
  // The largest value itself first: the legend's largest circle is the
  // largest on the map.
  for (double fraction : {1.0, 0.25, 0.0625}) {
    const double value = fraction == 1.0 ? largest : niceBelow(largest * fraction);
    if (value < smallest && !samples.empty()) break;
    if (samples.empty() || value < samples.back()) samples.push_back(value);
  }
  return samples;
}

}  // namespace quillmap
