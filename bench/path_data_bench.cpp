// The path builder: loading a part's vertices into pixels, simplifying and
// writing a part, and the text of the steps alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "bench_data.h"
#include "svg/PathDataBuilder.h"

namespace quillmap::bench {
namespace {

void BM_LoadPart(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const WorldPoints points = randomWalk(n, 3.0);
  PathDataBuilder builder(unitView());
  for (auto _ : state) {
    builder.vertices().clear();
    builder.loadPart(points.count(), points.data());
    benchmark::DoNotOptimize(builder.vertices().begin);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_LoadPart)->Arg(50)->Arg(1000)->Arg(1000000);

// One flushPart of a loaded part, timed alone; items are input vertices.
void flushPart(benchmark::State& state, const WorldPoints& points) {
  PathDataBuilder builder(unitView());
  NullBlockWriter writer;
  std::size_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    builder.beginRecord(writer);
    builder.loadPart(points.count(), points.data());
    state.ResumeTiming();
    builder.flushPart();
    kept = builder.vertices().size();  // what flushPart left behind: nothing
    benchmark::DoNotOptimize(kept);
  }
  writer.flushAll();
  state.SetItemsProcessed(state.iterations() * points.count());
  state.counters["out_bytes_per_vertex"] =
      static_cast<double>(writer.bytes) / static_cast<double>(state.iterations()) / points.count();
}

void BM_FlushPart_RandomWalk(benchmark::State& state) {
  flushPart(state, randomWalk(static_cast<std::int32_t>(state.range(0)), 3.0));
}
BENCHMARK(BM_FlushPart_RandomWalk)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FlushPart_Coastline(benchmark::State& state) {
  flushPart(state, coastline(20, 30000.0));  // 2^20 + 1 vertices
}
BENCHMARK(BM_FlushPart_Coastline)->Unit(benchmark::kMillisecond);

// Every split is lopsided: the work grows with the square of the length.
void BM_FlushPart_Lopsided(benchmark::State& state) {
  flushPart(state, lopsidedZigzag(static_cast<std::int32_t>(state.range(0))));
}
BENCHMARK(BM_FlushPart_Lopsided)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The longer lopsided parts take minutes; QUILLMAP_BENCH_LONG=1 adds them.
const bool registerLong = [] {
  const char* flag = std::getenv("QUILLMAP_BENCH_LONG");
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return false;
  benchmark::RegisterBenchmark("BM_FlushPart_Lopsided", BM_FlushPart_Lopsided)
      ->Arg(300000)
      ->Arg(1000000)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

// The steps' text: a part whose every vertex survives simplification,
// timed as flushPart less a simplify of the same pixels. What remains is
// the text plus the linear passes (repeats, range, compaction). Items are
// steps written.
void BM_PathText(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const WorldPoints points = randomJumps(n);
  PathDataBuilder builder(unitView());
  NullBlockWriter writer;
  detail::SimplifyScratch scratch;
  std::int64_t steps = 0;
  for (auto _ : state) {
    builder.beginRecord(writer);
    builder.loadPart(points.count(), points.data());
    VertexBuffer& v = builder.vertices();
    auto start = std::chrono::steady_clock::now();
    detail::simplify({v.begin, v.size()}, kSimplifyTolerance, scratch);
    const double simplifySeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    builder.beginRecord(writer);
    builder.loadPart(points.count(), points.data());
    start = std::chrono::steady_clock::now();
    builder.flushPart();
    const double flushSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(std::max(flushSeconds - simplifySeconds, 1e-9));
    steps += n - 1;
  }
  writer.flushAll();
  state.SetItemsProcessed(steps);
  state.SetBytesProcessed(static_cast<std::int64_t>(writer.bytes));
}
BENCHMARK(BM_PathText)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Many short parts: the cost a part pays besides its vertices.
void BM_ShortParts(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const WorldPoints points = randomWalk(n, 3.0);
  PathDataBuilder builder(unitView());
  NullBlockWriter writer;
  for (auto _ : state) {
    builder.beginRecord(writer);
    builder.loadPart(points.count(), points.data());
    builder.flushPart();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["parts_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShortParts)->Arg(2)->Arg(5)->Arg(50);

}  // namespace
}  // namespace quillmap::bench
