// The attribute markup per record, over a table like the one make_data.py
// writes: id (N 10), name (C 24), kind (C 8), value (N 14.4).
#include <benchmark/benchmark.h>

#include <cstdio>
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

void BM_ElementAttributes(benchmark::State& state) {
  const std::uint32_t rows = 200000;
  const std::vector<std::uint8_t> bytes = syntheticTable(rows);
  std::string why;
  std::optional<AttributeTable> table = AttributeTable::read(Bytes(bytes.data(), bytes.size()), why);
  AttributeOptions options;
  options.idField = "id";
  options.dataFields = {"*"};
  std::vector<std::string> warnings;
  std::optional<AttributeFields> fields = AttributeFields::resolve(*table, options, warnings, why);
  RepeatedIds repeats(*table, *fields);
  ElementAttributes element(*table, *fields, repeats);
  AttributeNotes notes;
  std::uint64_t row = 0;
  std::size_t written = 0;
  for (auto _ : state) {
    element.start(row, row + 1, notes);
    written += element.startTagText().size();
    if (++row == rows) row = 0;
  }
  benchmark::DoNotOptimize(written);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ElementAttributes);

void BM_RepeatedIds(benchmark::State& state) {
  const std::uint32_t rows = 200000;
  const std::vector<std::uint8_t> bytes = syntheticTable(rows);
  std::string why;
  std::optional<AttributeTable> table = AttributeTable::read(Bytes(bytes.data(), bytes.size()), why);
  AttributeOptions options;
  options.idField = "id";
  std::vector<std::string> warnings;
  std::optional<AttributeFields> fields = AttributeFields::resolve(*table, options, warnings, why);
  for (auto _ : state) {
    RepeatedIds repeats(*table, *fields);
    benchmark::DoNotOptimize(repeats.ownerOf(7));
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_RepeatedIds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmap
