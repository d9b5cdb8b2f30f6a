// The simplification options against the plain conversion, side by side in
// one run, on all cores, each from bytes in memory into a sink that drops
// the document: -topology=1 (the pass that finds the junctions, then the
// drawing by arcs) and -simplify=visvalingam against dp. The files: the
// world's countries and North Carolina's counties (tests/data/real), and
// make_data.py's tessellation of a million cells (cells.shp in the folder
// QUILLMAP_BENCH_DATA names; bench/run_benchmarks.sh --keep leaves the
// others there, `make_data.py cells DIR/cells 1000000` makes it). Bytes
// are input bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "convert/Conversion.h"
#include "diag/Diagnostics.h"
#include "diag/Failure.h"
#include "bench_data.h"

namespace quillmap::bench {
namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  if (bytes.empty() || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return {};
  }
  return bytes;
}

const std::vector<std::uint8_t>& fileBytes(int file) {
  static const std::vector<std::vector<std::uint8_t>> files = [] {
    const char* folder = std::getenv("QUILLMAP_BENCH_DATA");
    return std::vector<std::vector<std::uint8_t>>{
        readFile(QUILLMAP_FIXTURES "/real/spdata_world/spdata_world.shp"),
        readFile(QUILLMAP_FIXTURES "/real/sf_nc/sf_nc.shp"),
        folder ? readFile(std::string(folder) + "/cells.shp") : std::vector<std::uint8_t>()};
  }();
  return files[static_cast<std::size_t>(file)];
}

// Args: the file (0 the world, 1 North Carolina, 2 the million cells), the
// options (0 plain, 1 -topology=1, 2 -simplify=visvalingam, 3 both).
void BM_Simplification(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = fileBytes(static_cast<int>(state.range(0)));
  if (bytes.empty()) {
    state.SkipWithError("the file is missing (cells.shp: QUILLMAP_BENCH_DATA)");
    return;
  }
  ConversionRequest request;
  request.layer().input.derivePaths("in.shp");
  request.outputPath = "out.svg";
  request.view.width = 1600;
  const int options = static_cast<int>(state.range(1));
  request.layer().simplify.topology = (options & 1) != 0;
  if ((options & 2) != 0) request.layer().simplify.method = SimplifyMethod::Area;
  ConversionInputs inputs;
  inputs.layers.assign(1, {});
  inputs.layers[0].mainFile = Bytes(bytes.data(), bytes.size());
  Diagnostics diagnostics(nullptr);
  std::uint64_t output = 0;
  for (auto _ : state) {
    NullBlockWriter writer;
    try {
      convertShapefile(inputs, request, writer, diagnostics);
    } catch (const Failure& failure) {
      state.SkipWithError(failure.what());
      return;
    }
    output = writer.bytes;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["output_MB"] = static_cast<double>(output) / 1e6;
}
BENCHMARK(BM_Simplification)
    ->ArgNames({"file", "options"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quillmap::bench
