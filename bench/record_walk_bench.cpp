// The record walk over records of an unknown shape type whose index is of
// no use (every entry points at the first record): each record asks the
// index, and the walk must stay linear in the file. Items are records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "shapefile/RecordWalker.h"
#include "shapefile/ShapeIndex.h"

namespace quillmap::bench {
namespace {

void putBig(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::vector<std::uint8_t> headerOf(std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0);
  putBig(bytes.data(), 9994);
  putBig(bytes.data() + 24, static_cast<std::uint32_t>(size / 2));
  return bytes;
}

class FixedIndex final : public IndexSource {
 public:
  explicit FixedIndex(Bytes bytes) : index_(ShapeIndex::read(bytes)) {}
  const ShapeIndex* index() override { return index_ ? &*index_ : nullptr; }

 private:
  std::optional<ShapeIndex> index_;
};

void BM_WalkUnknownTypesWithADamagedIndex(benchmark::State& state) {
  const auto records = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> shp = headerOf(100 + 28 * records);
  std::vector<std::uint8_t> shx = headerOf(100 + 8 * records);
  for (std::size_t i = 0; i < records; ++i) {
    std::uint8_t* record = shp.data() + 100 + 28 * i;
    putBig(record, static_cast<std::uint32_t>(i + 1));
    putBig(record + 4, 10);
    record[8] = 99;  // shape type 99, little-endian
    putBig(shx.data() + 100 + 8 * i, 50);
    putBig(shx.data() + 104 + 8 * i, 10);
  }
  FixedIndex index(Bytes(shx.data(), shx.size()));
  for (auto _ : state) {
    NullWarningSink warnings;
    RecordWalker walker(Bytes(shp.data(), shp.size()), warnings, &index);
    ShapeRecord record;
    std::size_t walked = 0;
    while (walker.next(record)) ++walked;
    if (walked != records) state.SkipWithError("records were lost");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WalkUnknownTypesWithADamagedIndex)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmap::bench
