// The attribute markup per record, over a table like the one make_data.py
// writes: id (N 10), name (C 24), kind (C 8), value (N 14.4).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shapefile/AttributeTable.h"
#include "support/TableBuilder.h"
#include "svg/AttributeMarkup.h"

namespace quillmap {
namespace {

// Times two pieces of work on a generated attribute table: the start-tag text of one record after
// another, and the handling of repeated ids over the whole table. Both benchmarks first call
// prepare, which builds the table and the RecordAttributes over its bytes outside the timed loop,
// then pass its table and fields to the class they time. The Prepared object must outlive that
// loop, as it owns both.
std::vector<std::uint8_t> syntheticTable(std::uint32_t rows) {
  testing::TableBuilder table;
  table.field("id", 'N', 10).field("name", 'C', 24).field("kind", 'C', 8).field("value", 'N', 14, 4);
  table.languageDriver(0x57);
  const char* kinds[] = {"road", "track", "path", "river", "canal"};
  char value[32];
  for (std::uint32_t n = 1; n <= rows; ++n) {
    // Runs from -999.6300 in row 1 to 73000.0000 in row 200000, within the field's 14 characters.
    std::snprintf(value, sizeof value, "%.4f", n * 0.37 - 1000);
    table.row({std::to_string(n), "feature " + std::to_string(n), kinds[n % 5], value});
  }
  return table.bytes();
}

constexpr std::uint32_t kRows = 200000;

// The table's bytes stay alive with the markup made from them.
struct Prepared {
  // Declared before attributes, so it is filled first and destroyed last.
  std::vector<std::uint8_t> bytes = syntheticTable(kRows);
  std::unique_ptr<RecordAttributes> attributes;
};

std::unique_ptr<Prepared> prepare(const AttributeOptions& options) {
  auto prepared = std::make_unique<Prepared>();
  std::vector<std::string> warnings;
  prepared->attributes = RecordAttributes::prepare(
      Bytes(prepared->bytes.data(), prepared->bytes.size()), std::nullopt, options, warnings);
  return prepared;
}

void BM_ElementAttributes(benchmark::State& state) {
  AttributeOptions options;
  options.idField = "id";
  options.dataFields = {"*"};
  auto prepared = prepare(options);
  const RecordAttributes& a = *prepared->attributes;
  ElementAttributes element(a.table, a.fields, a.repeats);
  AttributeNotes notes;
  std::uint64_t row = 0;
  std::size_t written = 0;
  for (auto _ : state) {
    element.start(row, row + 1, notes);
    written += element.startTagText().size();
    // The library picks the iteration count, so the row wraps to 0 after kRows - 1 to stay inside
    // the table.
    if (++row == kRows) row = 0;
  }
  benchmark::DoNotOptimize(written);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ElementAttributes);

void BM_RepeatedIds(benchmark::State& state) {
  AttributeOptions options;
  options.idField = "id";
  auto prepared = prepare(options);
  const RecordAttributes& a = *prepared->attributes;
  for (auto _ : state) {
    // Built anew in each iteration, so its construction is timed along with the lookup.
    RepeatedIds repeats(a.table, a.fields);
    benchmark::DoNotOptimize(repeats.ownerOf(7));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RepeatedIds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmap
