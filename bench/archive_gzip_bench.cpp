// Zipped input and gzipped output against the plain conversion, side by
// side in one run: the same 20,000 polylines (17 MB, the shape of the large
// polyline file of the program benchmark) at 4000 pixels, converted into
// memory plain and through the gzip writer at levels 1 and 6; and read from
// a stored and a deflated archive against the bytes themselves. Bytes are
// input bytes; output_MB the document (compressed where it is).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_data.h"
#include "convert/Conversion.h"
#include "diag/Diagnostics.h"
#include "diag/Failure.h"
#include "shapefile/ZipArchive.h"
#include "shapefile/ZipShapefile.h"
#include "support/ZipBuilder.h"
#include "svg/GzipBlockWriter.h"

namespace quillmap::bench {
namespace {

const std::vector<std::uint8_t>& polylines() {
  static const std::vector<std::uint8_t> file = polyFile(3, 20000, 50);
  return file;
}

ConversionRequest request4000() {
  ConversionRequest request;
  request.layer().input.derivePaths("in.shp");
  request.outputPath = "out.svg";
  request.view.width = 4000;
  return request;
}

// level 0: the plain document.
void BM_ConvertToSvg(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Diagnostics diagnostics(nullptr);
  const ConversionRequest request = request4000();
  ConversionInputs inputs;
  inputs.layer().mainFile = Bytes(polylines().data(), polylines().size());
  std::size_t outputSize = 0;
  for (auto _ : state) {
    MemoryBlockWriter writer;
    writer.bytes.reserve(outputSize);
    if (level == 0) {
      convertShapefile(inputs, request, writer, diagnostics);
    } else {
      GzipBlockWriter gzip(writer, level, platform::processorCount());
      convertShapefile(inputs, request, gzip, diagnostics);
      gzip.finish();
    }
    outputSize = writer.bytes.size();
    benchmark::DoNotOptimize(writer.bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(polylines().size()));
  state.counters["output_MB"] = static_cast<double>(outputSize) / 1e6;
}
BENCHMARK(BM_ConvertToSvg)->ArgName("gziplevel")->Arg(0)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// 0: the main file's bytes as they are; 1: from a stored archive; 2: from
// a deflated one (the directory read, the member inflated), then converted.
void BM_ConvertFromArchive(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::string shp(polylines().begin(), polylines().end());
  static const std::vector<std::uint8_t> stored = testing::ZipBuilder().add("in.shp", shp, false).build();
  static const std::vector<std::uint8_t> deflated = testing::ZipBuilder().add("in.shp", shp, true).build();
  Diagnostics diagnostics(nullptr);
  const ConversionRequest request = request4000();
  std::size_t outputSize = 0;
  for (auto _ : state) {
    ConversionInputs inputs;
    std::unique_ptr<std::uint8_t[]> held;
    if (kind == 0) {
      inputs.layer().mainFile = Bytes(polylines().data(), polylines().size());
    } else {
      const std::vector<std::uint8_t>& bytes = kind == 1 ? stored : deflated;
      const ZipArchive archive(Bytes(bytes.data(), bytes.size()), "in.zip");
      inputs.layer().mainFile = archive.read(*findShapefile(archive, "", "in").shp, held);
    }
    MemoryBlockWriter writer;
    writer.bytes.reserve(outputSize);
    convertShapefile(inputs, request, writer, diagnostics);
    outputSize = writer.bytes.size();
    benchmark::DoNotOptimize(writer.bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(polylines().size()));
}
BENCHMARK(BM_ConvertFromArchive)->ArgName("archive")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillmap::bench
