// What a legend's options cost: the same classed conversion of 20,000
// polygons with a table, plain, classed without a legend, with a legend,
// with the legend's title and a number format by hand, and the legend
// right of or inside the map; through a zoom box, classed by the records
// drawn and by all; with a title; drawn in a field's order; side by side
// in one run
// (--benchmark_filter=ThemedLegend).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "bench_data.h"
#include "convert/Conversion.h"
#include "diag/Diagnostics.h"
#include "diag/Failure.h"
#include "support/TableBuilder.h"

namespace quillmap::bench {
namespace {

constexpr std::int32_t kRecords = 20000;

const std::vector<std::uint8_t>& valueTable() {
  static const std::vector<std::uint8_t> bytes = [] {
    testing::TableBuilder table;
    table.field("value", 'N', 14, 4);
    char value[32];
    for (std::int32_t n = 1; n <= kRecords; ++n) {
      std::snprintf(value, sizeof value, "%.4f", (n * 7919 % kRecords) * 0.0137);
      table.row({value});
    }
    return table.bytes();
  }();
  return bytes;
}

// range(0): 0 plain, 1 classed, 2 with a legend, 3 with its title and
// format, 4 right of the map in the width asked for, 5 inside the map
// (a walk over the records for the emptiest corner), 6 through a zoom box
// classed by the records drawn (a walk over the record boxes) and 7 the
// same classed by all, 8 with a title and a credit line, 9 drawn in the
// order of the field (-sortby) and 10 the same, descending, classed, 11 in
// twelve classes of two colours by hand mixed in Lab.
void BM_ConvertThemedLegend(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = polyFile(5, kRecords, 50);
  const std::vector<std::vector<const char*>> options = {
      {},
      {"-fillby=value"},
      {"-fillby=value", "-legend=1"},
      {"-fillby=value", "-legend=1", "-legendtitle=Value & more", "-legendformat=%'.1f%%"},
      {"-fillby=value", "-legend=right"},
      {"-fillby=value", "-legend=inside"},
      {"-bbox=250000,250000,750000,750000", "-fillby=value"},
      {"-bbox=250000,250000,750000,750000", "-fillby=value", "-classesfrom=all"},
      {"-fillby=value", "-legend=1", "-title=A map & its title", "-credit=Data: made up"},
      {"-sortby=value"},
      {"-sortby=value:desc", "-fillby=value"},
      {"-fillby=value", "-classes=12", "-palette=#ffffcc,#800026"},
  };
  std::vector<const char*> argv{"quillmap", "-shp=in.shp", "-svg=out.svg", "-width=2000", "-threads=1"};
  for (const char* option : options[static_cast<std::size_t>(state.range(0))]) argv.push_back(option);
  const CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
  Diagnostics diagnostics(nullptr);
  ConversionInputs inputs;
  inputs.layer().mainFile = Bytes(file.data(), file.size());
  inputs.layer().table = Bytes(valueTable().data(), valueTable().size());
  std::size_t outputSize = 0;
  for (auto _ : state) {
    MemoryBlockWriter writer;
    writer.bytes.reserve(outputSize);
    try {
      convertShapefile(inputs, line.request, writer, diagnostics);
    } catch (const Failure& failure) {
      state.SkipWithError(failure.what());
      return;
    }
    outputSize = writer.bytes.size();
    benchmark::DoNotOptimize(writer.bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
  state.counters["output_MB"] = static_cast<double>(outputSize) / 1e6;
}
BENCHMARK(BM_ConvertThemedLegend)->DenseRange(0, 11)->ArgName("options")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmap::bench
