// -where over a table like the one make_data.py writes: id (N 10), name
// (C 24), kind (C 8), value (N 14.4); the selection of every row, the pass
// that runs before the survey.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filter/WhereExpression.h"
#include "shapefile/AttributeTable.h"
#include "support/TableBuilder.h"

namespace quillmap {
namespace {

// Times WhereExpression::select at one and at eight threads over a single in-memory table that
// both benchmarks share; building and reading the table, parsing the expression and binding it all
// come before the timed loop.
constexpr std::uint32_t kRows = 200000;

// Built on the first call and kept for the whole run, so later benchmarks pay nothing for it.
const std::vector<std::uint8_t>& tableBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    testing::TableBuilder table;
    table.field("id", 'N', 10).field("name", 'C', 24).field("kind", 'C', 8).field("value", 'N', 14, 4);
    const char* kinds[] = {"road", "track", "path", "river", "canal"};
    char value[32];
    for (std::uint32_t n = 1; n <= kRows; ++n) {
      // Runs from -999.63 at row 1 and first exceeds 0 at row 2703 (0.11), so "value > 0" keeps
      // nearly every row.
      std::snprintf(value, sizeof value, "%.4f", n * 0.37 - 1000);
      // Row 5 is a road and row 3 a river, so the IN test passes two rows in five.
      table.row({std::to_string(n), "feature " + std::to_string(n), kinds[n % 5], value});
    }
    return table.bytes();
  }();
  return bytes;
}

void selectRows(benchmark::State& state, const char* text) {
  const std::vector<std::uint8_t>& bytes = tableBytes();
  const AttributeTable table = AttributeTable::read(Bytes(bytes.data(), bytes.size()));
  WhereExpression expression = WhereExpression::parse(text);
  expression.bind(table);
  const unsigned threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    const RowSelection selection = expression.select(table, threads);
    benchmark::DoNotOptimize(selection.rows.data());
  }
  // Counts rows, not selections, so the reported rate is rows per second.
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_WhereNumber(benchmark::State& state) { selectRows(state, "value > 0"); }
void BM_WhereText(benchmark::State& state) { selectRows(state, "kind IN ('road', 'river') AND name LIKE '%7%'"); }
BENCHMARK(BM_WhereNumber)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhereText)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmap
