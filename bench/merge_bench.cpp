// -merge=1 against the plain conversion, side by side in one run: 20,000
// polylines and 20,000 polygons (the shapes of the program benchmark's
// large files) at 4000 pixels into memory, each record its own path and
// the paths of a style merged, without a theme and in five classes. Bytes
// are input bytes; output_MB and paths describe the document.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_data.h"
#include "convert/Conversion.h"
#include "diag/Diagnostics.h"
#include "support/TableBuilder.h"

namespace quillmap::bench {
namespace {

const std::vector<std::uint8_t>& fileOf(std::int32_t type) {
  static const std::vector<std::uint8_t> lines = polyFile(3, 20000, 50);
  static const std::vector<std::uint8_t> polygons = polyFile(5, 20000, 50);
  return type == 3 ? lines : polygons;
}

// A number field V: the record's number times 0.37.
std::vector<std::uint8_t> numberTable(std::uint32_t rows) {
  testing::TableBuilder table;
  table.field("V", 'N', 14, 2);
  for (std::uint32_t n = 1; n <= rows; ++n) table.row({std::to_string(n * 37 / 100) + "." + std::to_string(n * 37 % 100)});
  return table.bytes();
}

// range(0): the shape type; range(1): merged; range(2): five classes by
// the record's number, from a table of one number field.
void BM_ConvertMerged(benchmark::State& state) {
  const std::vector<std::uint8_t>& shp = fileOf(static_cast<std::int32_t>(state.range(0)));
  const bool merge = state.range(1) != 0;
  const bool classes = state.range(2) != 0;
  static const std::vector<std::uint8_t> table = numberTable(20000);
  ConversionRequest request;
  request.layer().input.derivePaths("in.shp");
  request.outputPath = "out.svg";
  request.view.width = 4000;
  request.layer().merge = merge;
  if (classes) request.layer().theme.fillBy = "V";
  ConversionInputs inputs;
  inputs.layer().mainFile = Bytes(shp.data(), shp.size());
  if (classes) inputs.layer().table = Bytes(table.data(), table.size());
  Diagnostics diagnostics(nullptr);
  std::size_t outputSize = 0;
  std::size_t paths = 0;
  for (auto _ : state) {
    MemoryBlockWriter writer;
    writer.bytes.reserve(outputSize);
    convertShapefile(inputs, request, writer, diagnostics);
    outputSize = writer.bytes.size();
    benchmark::DoNotOptimize(writer.bytes.data());
    paths = 0;
    for (std::size_t at = writer.bytes.find("<path"); at != std::string::npos; at = writer.bytes.find("<path", at + 1)) {
      ++paths;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(shp.size()));
  state.counters["output_MB"] = static_cast<double>(outputSize) / 1e6;
  state.counters["paths"] = static_cast<double>(paths);
}
BENCHMARK(BM_ConvertMerged)
    ->ArgNames({"type", "merge", "classes"})
    ->ArgsProduct({{3, 5}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quillmap::bench
