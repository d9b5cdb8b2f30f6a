// A file in UTM zone 17 north reprojected by PROJ into the Albers of the
// United States (EPSG:5070) against the same file drawn as it is
// (-proj=none), both from bytes in memory into a sink that drops the
// document, in turn in every iteration. The file is make_data.py's 200,000
// polylines made a UTM file by make_utm.py (lines_utm.shp and .prj), read
// from the folder QUILLMAP_BENCH_DATA names. Bytes are input bytes.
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
#include "geometry/Reprojection.h"

namespace quillmap::bench {
namespace {

std::vector<std::uint8_t> readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    bytes.clear();
  }
  return bytes;
}

struct UtmFile {
  std::vector<std::uint8_t> shp;
  std::vector<std::uint8_t> prj;
};

const UtmFile& utmFile() {
  static const UtmFile file = [] {
    UtmFile read;
    const char* folder = std::getenv("QUILLMAP_BENCH_DATA");
    if (folder == nullptr) return read;
    read.shp = readWhole(std::string(folder) + "/lines_utm.shp");
    read.prj = readWhole(std::string(folder) + "/lines_utm.prj");
    return read;
  }();
  return file;
}

struct Conversion {
  ConversionRequest request;
  ConversionInputs inputs;
};

Conversion conversionOf(const UtmFile& file, const char* system, benchmark::State& state) {
  Conversion c;
  c.request.layer().input.derivePaths("lines_utm.shp");
  c.request.outputPath = "out.svg";
  c.request.view.width = static_cast<double>(state.range(0));
  c.request.run.threads = static_cast<unsigned>(state.range(1));
  c.request.map.projection.system = system;
  c.inputs.mapSystem = c.request.map.projection.system;
  c.inputs.layer().mainFile = Bytes(file.shp.data(), file.shp.size());
  c.inputs.layer().coordinateSystem = Bytes(file.prj.data(), file.prj.size());
  return c;
}

bool run(Conversion& conversion, Diagnostics& diagnostics, benchmark::State& state) {
  NullBlockWriter writer;
  try {
    convertShapefile(conversion.inputs, conversion.request, writer, diagnostics);
  } catch (const Failure& failure) {
    state.SkipWithError(failure.what());
    return false;
  }
  return true;
}

// Args: the width in pixels and the threads (0 for every processor).
void BM_ReprojectionInTurn(benchmark::State& state) {
  const UtmFile& file = utmFile();
  if (file.shp.empty() || file.prj.empty()) {
    state.SkipWithError("QUILLMAP_BENCH_DATA names no folder with lines_utm.shp and lines_utm.prj (make_utm.py)");
    return;
  }
  if (!projAvailable()) {
    state.SkipWithError("this build has no PROJ");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Diagnostics diagnostics(nullptr);
  Conversion plain = conversionOf(file, "", state);
  Conversion albers = conversionOf(file, "EPSG:5070", state);
  Clock::duration plainTime{};
  Clock::duration albersTime{};
  bool albersFirst = false;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const Clock::time_point start = Clock::now();
      if ((turn == 0) == albersFirst) {
        if (!run(albers, diagnostics, state)) return;
        albersTime += Clock::now() - start;
      } else {
        if (!run(plain, diagnostics, state)) return;
        plainTime += Clock::now() - start;
      }
    }
    albersFirst = !albersFirst;
  }
  const auto ms = [&state](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
  };
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(file.shp.size()));
  state.counters["none_ms"] = ms(plainTime);
  state.counters["epsg5070_ms"] = ms(albersTime);
  state.counters["ratio"] = ms(albersTime) / ms(plainTime);
}
BENCHMARK(BM_ReprojectionInTurn)
    ->ArgNames({"width", "threads"})
    ->Args({800, 0})
    ->Args({800, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quillmap::bench
