// The worst case of simplification: the time of one part's simplification
// for the shapes that make farthest-point subdivision work hardest, at 10^5,
// 3 * 10^5 and 10^6 vertices. The growth from 10^5 to 10^6 is the ratio of
// the first and last rows of a shape (n log^2 n gives about 14). The same
// shapes by Visvalingam-Whyatt's effective area (BM_SimplifyByArea), whose
// heap gives n log n.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "geometry/Visvalingam.h"
#include "support/PartShapes.h"
#include "svg/PathDataBuilder.h"

namespace quillmap::bench {
namespace {

template <bool kByArea>
void simplifyShape(benchmark::State& state, const shapes::Shape& shape) {
  const std::vector<PixelPoint> part = shape.make(static_cast<std::size_t>(state.range(0)));
  std::vector<PixelPoint> run;
  detail::SimplifyScratch scratch;
  detail::AreaScratch area;
  std::size_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    run = part;
    if constexpr (kByArea) run.resize(detail::removeRepeats(run).size());
    state.ResumeTiming();
    if constexpr (kByArea) {
      detail::simplifyByArea(run, kAreaPerSquaredTolerance * kSimplifyTolerance * kSimplifyTolerance, area);
    } else {
      detail::simplify(run, kSimplifyTolerance, scratch);
    }
    state.PauseTiming();
    kept = 0;
    for (const PixelPoint& p : run) kept += p.x != detail::kRemovedMark;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["kept"] = static_cast<double>(kept);
}

const bool registered = [] {
  for (const shapes::Shape& shape : shapes::worstCases()) {
    benchmark::RegisterBenchmark(("BM_Simplify/" + shape.name).c_str(),
                                 [shape](benchmark::State& state) { simplifyShape<false>(state, shape); })
        ->Arg(100000)
        ->Arg(300000)
        ->Arg(1000000)
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_SimplifyByArea/" + shape.name).c_str(),
                                 [shape](benchmark::State& state) { simplifyShape<true>(state, shape); })
        ->Arg(100000)
        ->Arg(300000)
        ->Arg(1000000)
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace quillmap::bench
