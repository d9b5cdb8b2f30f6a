// Labels against the same conversion without them, side by side in one run:
// 100,000 points labelled from a text field (on one thread and on every
// core), and the bundled world in Equal Earth at 1000 px with its country
// names. The document goes to a sink that drops it. Targets: at most 1.5
// times the plain points, 1.2 times the plain world.
#include <benchmark/benchmark.h>

#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "bench_data.h"
#include "convert/Conversion.h"
#include "diag/Diagnostics.h"
#include "diag/Failure.h"
#include "support/TableBuilder.h"

namespace quillmap::bench {
namespace {

struct Files {
  std::vector<std::uint8_t> shp;
  std::vector<std::uint8_t> dbf;
};

const Files& pointFiles() {
  static const Files files = [] {
    Files f{pointFile(100000), {}};
    testing::TableBuilder table;
    table.field("name", 'C', 24);
    for (int n = 1; n <= 100000; ++n) table.row({"place " + std::to_string(n)});
    f.dbf = table.bytes();
    return f;
  }();
  return files;
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  if (!bytes.empty()) in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

const Files& worldFiles() {
  static const Files files{readFile(QUILLMAP_EXAMPLES "/world/world.shp"), readFile(QUILLMAP_EXAMPLES "/world/world.dbf")};
  return files;
}

void convert(benchmark::State& state, const Files& files, ConversionRequest& request) {
  if (files.shp.empty() || files.dbf.empty()) return state.SkipWithError("the input files are missing");
  ConversionInputs inputs;
  inputs.layers[0].mainFile = Bytes(files.shp.data(), files.shp.size());
  inputs.layers[0].table = Bytes(files.dbf.data(), files.dbf.size());
  Diagnostics diagnostics(nullptr);
  std::uint64_t output = 0;
  for (auto _ : state) {
    NullBlockWriter writer;
    try {
      convertShapefile(inputs, request, writer, diagnostics);
    } catch (const Failure& failure) {
      return state.SkipWithError(failure.what());
    }
    output = writer.bytes;
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  state.counters["output_MB"] = static_cast<double>(output) / 1e6;
}

// Args: labels (0 or 1) and threads (0 for every core: the input is under
// the size the program would spread by default).
void BM_PointLabels(benchmark::State& state) {
  ConversionRequest request;
  request.outputPath = "out.svg";
  request.view.width = 4000;
  request.run.threads = state.range(1) > 0 ? static_cast<unsigned>(state.range(1)) : std::max(std::thread::hardware_concurrency(), 1u);
  request.layer().input.derivePaths("points.shp");
  // The plain run reads the table too, for its titles: only the labels differ.
  request.layer().attributes.titleField = "name";
  if (state.range(0) != 0) request.layer().labels.field = "name";
  convert(state, pointFiles(), request);
}
BENCHMARK(BM_PointLabels)
    ->ArgNames({"labels", "threads"})
    ->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldLabels(benchmark::State& state) {
  ConversionRequest request;
  request.outputPath = "out.svg";
  request.view.width = 1000;
  request.map.projection = parseProjection("equalearth");
  request.layer().input.derivePaths("world.shp");
  request.layer().attributes.titleField = "name_long";
  if (state.range(0) != 0) request.layer().labels.field = "name_long";
  convert(state, worldFiles(), request);
}
BENCHMARK(BM_WorldLabels)->ArgNames({"labels"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillmap::bench
