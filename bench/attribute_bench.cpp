// The attribute markup per record, over a table like the one make_data.py
// writes: id (N 10), name (C 24), kind (C 8), value (N 14.4).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shapefile/AttributeTable.h"
#include "svg/AttributeMarkup.h"

namespace quillmap {
namespace {

std::vector<std::uint8_t> syntheticTable(std::uint32_t rows) {
  struct Field {
    const char* name;
    char type;
    std::uint8_t length;
    std::uint8_t decimals;
  } fields[] = {{"id", 'N', 10, 0}, {"name", 'C', 24, 0}, {"kind", 'C', 8, 0},
                {"value", 'N', 14, 4}};
  const std::uint32_t rowLength = 1 + 10 + 24 + 8 + 14;
  const std::uint32_t headerLength = 32 + 32 * 4 + 1;
  std::vector<std::uint8_t> bytes(headerLength, 0);
  bytes[0] = 3;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(rows >> (8 * i));
  bytes[8] = headerLength & 0xFF;
  bytes[9] = headerLength >> 8;
  bytes[10] = rowLength & 0xFF;
  bytes[11] = rowLength >> 8;
  bytes[29] = 0x57;
  for (int f = 0; f < 4; ++f) {
    std::uint8_t* d = bytes.data() + 32 + 32 * f;
    std::snprintf(reinterpret_cast<char*>(d), 11, "%s", fields[f].name);
    d[11] = static_cast<std::uint8_t>(fields[f].type);
    d[16] = fields[f].length;
    d[17] = fields[f].decimals;
  }
  bytes[headerLength - 1] = 0x0D;
  const char* kinds[] = {"road", "track", "path", "river", "canal"};
  char row[rowLength + 1];
  for (std::uint32_t n = 1; n <= rows; ++n) {
    std::snprintf(row, sizeof row, " %10u%-24s%-8s%14.4f", n, ("feature " + std::to_string(n)).c_str(),
                  kinds[n % 5], n * 0.37 - 1000);
    bytes.insert(bytes.end(), row, row + rowLength);
  }
  bytes.push_back(0x1A);
  return bytes;
}

constexpr std::uint32_t kRows = 200000;

// The table's bytes stay alive with the markup made from them.
struct Prepared {
  std::vector<std::uint8_t> bytes = syntheticTable(kRows);
  std::unique_ptr<RecordAttributes> attributes;
};

std::unique_ptr<Prepared> prepare(const AttributeOptions& options) {
  auto prepared = std::make_unique<Prepared>();
  std::vector<std::string> warnings;
  std::string why;
  prepared->attributes = RecordAttributes::prepare(
      Bytes(prepared->bytes.data(), prepared->bytes.size()), std::nullopt, options, warnings, why);
  if (!prepared->attributes) std::abort();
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
    RepeatedIds repeats(a.table, a.fields);
    benchmark::DoNotOptimize(repeats.ownerOf(7));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RepeatedIds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmap
