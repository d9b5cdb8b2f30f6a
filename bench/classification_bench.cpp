// Classification over a million values: sorting and the breaks of each
// method; natural breaks are the exact optimum by dynamic programming.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "theme/Classification.h"

namespace quillmap::bench {
namespace {

// Skewed values as populations and rates are; `distinct` bounds how many
// different values there are.
std::vector<double> skewedValues(std::size_t n, bool continuous) {
  std::mt19937_64 random(17);
  std::lognormal_distribution<double> skew(8, 1.5);
  std::vector<double> values(n);
  for (double& v : values) v = continuous ? skew(random) : static_cast<double>(static_cast<long>(skew(random)) % 5000);
  return values;
}

void BM_Breaks(benchmark::State& state, BreakMethod method, bool continuous) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const int classes = static_cast<int>(state.range(1));
  const std::vector<double> values = skewedValues(n, continuous);
  for (auto _ : state) {
    NumberClasses result = computeClasses(values, method, classes);
    benchmark::DoNotOptimize(result.thresholds.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK_CAPTURE(BM_Breaks, quantile, BreakMethod::Quantile, true)->Args({1000000, 5})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Breaks, natural_distinct, BreakMethod::Natural, true)
    ->Args({100000, 5})->Args({1000000, 5})->Args({1000000, 12})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Breaks, natural_5000_values, BreakMethod::Natural, false)
    ->Args({1000000, 12})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmap::bench
