// The block writer and the UTF-16 to UTF-8 conversion, in bytes written a
// second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_data.h"
#include "text/Utf8.h"

namespace quillmap::bench {
namespace {

// Pieces of 1 to 2 x the argument bytes, as the document writer hands over.
void BM_WriteBytes(benchmark::State& state) {
  const auto piece = static_cast<std::size_t>(state.range(0));
  std::vector<char> source(1 << 16);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('0' + i % 10);
  NullBlockWriter writer;
  std::size_t at = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    // 256 pieces an iteration keep the loop's own cost small.
    for (int i = 0; i < 256; ++i) {
      const std::size_t count = piece + at % piece;
      writer.writeBytes(source.data() + at, count);
      bytes += static_cast<std::int64_t>(count);
      at = (at + count) & 0x7fff;
    }
  }
  writer.flushAll();
  benchmark::DoNotOptimize(writer.bytes);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteBytes)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Arg(4096);

std::u16string repeatText(const std::u16string& unit, std::size_t length) {
  std::u16string text;
  while (text.size() < length) text += unit;
  text.resize(length);
  return text;
}

// Text of `length` UTF-16 units; bytes are UTF-8 bytes written.
void writeText(benchmark::State& state, const std::u16string& unit) {
  const std::u16string text = repeatText(unit, static_cast<std::size_t>(state.range(0)));
  NullBlockWriter writer;
  std::int64_t before = 0;
  for (auto _ : state) writer.writeText(text);
  writer.flushAll();
  before = static_cast<std::int64_t>(writer.bytes);
  state.SetBytesProcessed(before);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_WriteText_Ascii(benchmark::State& state) { writeText(state, u"stroke:#000000;fill:none;"); }
BENCHMARK(BM_WriteText_Ascii)->Arg(32)->Arg(4096);

// Latin with accents, Cyrillic, CJK and a surrogate pair.
void BM_WriteText_NonAscii(benchmark::State& state) {
  writeText(state, u"Ménières Москва 東京都 \U0001F5FA;");
}
BENCHMARK(BM_WriteText_NonAscii)->Arg(32)->Arg(4096);

// The same text as narrow ASCII, which skips the conversion.
void BM_WriteAscii(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += "stroke:#000000;fill:none;";
  text.resize(static_cast<std::size_t>(state.range(0)));
  NullBlockWriter writer;
  for (auto _ : state) writer.writeAscii(text);
  writer.flushAll();
  state.SetBytesProcessed(static_cast<std::int64_t>(writer.bytes));
}
BENCHMARK(BM_WriteAscii)->Arg(32)->Arg(4096);

// The conversion alone; items are UTF-16 units, bytes UTF-8 bytes.
void utf8(benchmark::State& state, const std::u16string& unit) {
  const std::u16string text = repeatText(unit, 4096);
  std::vector<std::uint8_t> out(4 * text.size());
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const std::size_t n = utf16ToUtf8(text.data(), text.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    bytes += static_cast<std::int64_t>(n);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_Utf8_Ascii(benchmark::State& state) { utf8(state, u"The quick brown fox 0123456789"); }
BENCHMARK(BM_Utf8_Ascii);
void BM_Utf8_TwoByte(benchmark::State& state) { utf8(state, u"éèàüöäßñçøå"); }
BENCHMARK(BM_Utf8_TwoByte);
void BM_Utf8_ThreeByte(benchmark::State& state) { utf8(state, u"東京都大阪府京都府"); }
BENCHMARK(BM_Utf8_ThreeByte);
void BM_Utf8_Surrogates(benchmark::State& state) { utf8(state, u"\U0001F5FA\U0001F30D"); }
BENCHMARK(BM_Utf8_Surrogates);
void BM_Utf8_Mixed(benchmark::State& state) { utf8(state, u"Ménières Москва 東京都 \U0001F5FA;"); }
BENCHMARK(BM_Utf8_Mixed);

}  // namespace
}  // namespace quillmap::bench
