// A whole conversion from bytes in memory into a memory writer, as the
// program does from its mapping; bytes are input bytes, items vertices.
#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "diag/Diagnostics.h"
#include "diag/Failure.h"
#include "convert/Conversion.h"

namespace quillmap::bench {
namespace {

void convert(benchmark::State& state, const std::vector<std::uint8_t>& file, std::int64_t vertices,
             double width, const MapRequest& map = {}) {
  Diagnostics diagnostics(nullptr);
  ConversionRequest request;
  request.layer().input.derivePaths("in.shp");
  request.outputPath = "out.svg";
  request.view.width = width;
  request.map = map;
  ConversionInputs inputs;
  inputs.layer().mainFile = Bytes(file.data(), file.size());
  std::size_t outputSize = 0;
  for (auto _ : state) {
    MemoryBlockWriter writer;
    writer.bytes.reserve(outputSize);  // the string's growth is not the converter's cost
    try {
      convertShapefile(inputs, request, writer, diagnostics);
    } catch (const Failure& failure) {
      state.SkipWithError(failure.what());
      return;
    }
    outputSize = writer.bytes.size();
    benchmark::DoNotOptimize(writer.bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
  state.SetItemsProcessed(state.iterations() * vertices);
  state.counters["output_MB"] = static_cast<double>(outputSize) / 1e6;
}

// 20,000 polylines of 50 vertices (17 MB), the shape of the large
// polyline file of the program benchmark, at two map widths.
void BM_ConvertPolylines(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = polyFile(3, 20000, 50);
  convert(state, file, 20000 * 50, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_ConvertPolylines)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ConvertPolygons(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = polyFile(5, 20000, 50);
  convert(state, file, 20000 * 50, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_ConvertPolygons)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same polygons through the zoom box (a quarter of the map, most
// records skipped on their box, the rest clipped) and on a 1/100-pixel grid.
void BM_ConvertPolygonsZoomed(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = polyFile(5, 20000, 50);
  MapRequest map;
  map.bbox = Box{250000, 250000, 750000, 750000};
  convert(state, file, 20000 * 50, 20000, map);
}
BENCHMARK(BM_ConvertPolygonsZoomed)->Unit(benchmark::kMillisecond);

void BM_ConvertPolygonsPrecision(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = polyFile(5, 20000, 50);
  MapRequest map;
  map.precision = 2;
  convert(state, file, 20000 * 50, 20000, map);
}
BENCHMARK(BM_ConvertPolygonsPrecision)->Unit(benchmark::kMillisecond);

void BM_ConvertPoints(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = pointFile(500000);
  convert(state, file, 500000, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_ConvertPoints)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmap::bench
