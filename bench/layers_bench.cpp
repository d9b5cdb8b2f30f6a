// Three shapefiles as the three layers of one map against the same three
// converted alone, one after the other, each from bytes in memory into a
// sink that drops the document: what the map takes over the sum is what its
// layers cost.
// The files are make_data.py's 200,000 polylines, 100,000 polygons and 3.5
// million points (lines, polygons and points, as bench/run_benchmarks.sh
// --keep leaves them in DIR/data), read from the folder QUILLMAP_BENCH_DATA
// names. Every run gets the same width: the map's view is the union of the
// three boxes, which here is the polylines' box. Bytes are input bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "convert/Conversion.h"
#include "diag/Diagnostics.h"
#include "diag/Failure.h"

namespace quillmap::bench {
namespace {

struct LayerFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// The three main files, bottom layer first; empty when the folder lacks one.
const std::vector<LayerFile>& layerFiles() {
  static const std::vector<LayerFile> files = [] {
    std::vector<LayerFile> read;
    const char* folder = std::getenv("QUILLMAP_BENCH_DATA");
    if (folder == nullptr) return read;
    for (const char* name : {"lines", "polygons", "points"}) {
      std::ifstream in(std::string(folder) + "/" + name + ".shp", std::ios::binary | std::ios::ate);
      std::vector<std::uint8_t> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
      in.seekg(0);
      if (bytes.empty() || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        return std::vector<LayerFile>();
      }
      read.push_back({name, std::move(bytes)});
    }
    return read;
  }();
  return files;
}

std::int64_t inputBytes(const std::vector<LayerFile>& files) {
  std::int64_t bytes = 0;
  for (const LayerFile& file : files) bytes += static_cast<std::int64_t>(file.bytes.size());
  return bytes;
}

// One conversion of the files as layers (named) or of the one file (unnamed).
struct Conversion {
  ConversionRequest request;
  ConversionInputs inputs;
  std::size_t outputSize = 0;
};

Conversion conversionOf(const std::vector<const LayerFile*>& files, bool named, benchmark::State& state) {
  Conversion conversion;
  conversion.request.layers.clear();
  conversion.inputs.layers.clear();
  for (const LayerFile* file : files) {
    LayerRequest& layer = conversion.request.layers.emplace_back();
    if (named) layer.name = file->name;
    layer.input.derivePaths(file->name + ".shp");
    conversion.inputs.layers.emplace_back().mainFile = Bytes(file->bytes.data(), file->bytes.size());
  }
  conversion.request.outputPath = "out.svg";
  conversion.request.view.width = static_cast<double>(state.range(0));
  conversion.request.run.threads = static_cast<unsigned>(state.range(1));
  return conversion;
}

// Returns false, with the state told why, when the conversion fails.
bool run(Conversion& conversion, Diagnostics& diagnostics, benchmark::State& state) {
  // The program streams its output through bounded buffers: a document
  // kept in memory would add the faults of its fresh pages, more of them for
  // one large document than for three smaller ones that the heap reuses.
  NullBlockWriter writer;
  try {
    convertShapefile(conversion.inputs, conversion.request, writer, diagnostics);
  } catch (const Failure& failure) {
    state.SkipWithError(failure.what());
    return false;
  }
  conversion.outputSize = static_cast<std::size_t>(writer.bytes);
  return true;
}

void report(benchmark::State& state, const std::vector<LayerFile>& files, const std::vector<Conversion>& done) {
  std::size_t output = 0;
  for (const Conversion& conversion : done) output += conversion.outputSize;
  state.SetBytesProcessed(state.iterations() * inputBytes(files));
  state.counters["output_MB"] = static_cast<double>(output) / 1e6;
}

// Args: the width in pixels and the threads (0 for the program's default);
// wall time, since the conversion runs on threads of its own.
void layerArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"width", "threads"})->Args({800, 0})->Args({800, 1})->Args({4000, 0});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_LayersAlone(benchmark::State& state) {
  const std::vector<LayerFile>& files = layerFiles();
  if (files.empty()) {
    state.SkipWithError("QUILLMAP_BENCH_DATA names no folder with lines.shp, polygons.shp and points.shp");
    return;
  }
  Diagnostics diagnostics(nullptr);
  std::vector<Conversion> alone;
  for (const LayerFile& file : files) alone.push_back(conversionOf({&file}, false, state));
  for (auto _ : state) {
    for (Conversion& conversion : alone) {
      if (!run(conversion, diagnostics, state)) return;
    }
  }
  report(state, files, alone);
}
BENCHMARK(BM_LayersAlone)->Apply(layerArgs);

void BM_LayersOneMap(benchmark::State& state) {
  const std::vector<LayerFile>& files = layerFiles();
  if (files.empty()) {
    state.SkipWithError("QUILLMAP_BENCH_DATA names no folder with lines.shp, polygons.shp and points.shp");
    return;
  }
  Diagnostics diagnostics(nullptr);
  std::vector<Conversion> map;
  map.push_back(conversionOf({&files[0], &files[1], &files[2]}, true, state));
  for (auto _ : state) {
    if (!run(map[0], diagnostics, state)) return;
  }
  report(state, files, map);
}
BENCHMARK(BM_LayersOneMap)->Apply(layerArgs);

// The two in turn in every iteration, the first of them alternating, so
// that a machine whose load changes weighs on both alike: the counters are
// each one's mean and the ratio of the map to the three alone.
void BM_LayersInTurn(benchmark::State& state) {
  const std::vector<LayerFile>& files = layerFiles();
  if (files.empty()) {
    state.SkipWithError("QUILLMAP_BENCH_DATA names no folder with lines.shp, polygons.shp and points.shp");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Diagnostics diagnostics(nullptr);
  std::vector<Conversion> alone;
  for (const LayerFile& file : files) alone.push_back(conversionOf({&file}, false, state));
  std::vector<Conversion> map;
  map.push_back(conversionOf({&files[0], &files[1], &files[2]}, true, state));
  Clock::duration aloneTime{};
  Clock::duration mapTime{};
  bool mapFirst = false;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const Clock::time_point start = Clock::now();
      if ((turn == 0) == mapFirst) {
        if (!run(map[0], diagnostics, state)) return;
        mapTime += Clock::now() - start;
      } else {
        for (Conversion& conversion : alone) {
          if (!run(conversion, diagnostics, state)) return;
        }
        aloneTime += Clock::now() - start;
      }
    }
    mapFirst = !mapFirst;
  }
  const auto ms = [&state](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
  };
  state.SetBytesProcessed(state.iterations() * 2 * inputBytes(files));
  state.counters["alone_ms"] = ms(aloneTime);
  state.counters["map_ms"] = ms(mapTime);
  state.counters["ratio"] = ms(mapTime) / ms(aloneTime);
}
BENCHMARK(BM_LayersInTurn)->Apply(layerArgs);

}  // namespace
}  // namespace quillmap::bench
