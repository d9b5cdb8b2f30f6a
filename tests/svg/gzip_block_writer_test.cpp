#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "svg/GzipBlockWriter.h"

namespace quillmap {
namespace {

// The stream as gunzip reads it; "" marks a stream zlib refuses (its CRC or
// length among the checks), with the reason in `problem`.
std::string gunzip(const std::string& stream, std::string& problem) {
  z_stream s{};
  inflateInit2(&s, 16 + MAX_WBITS);
  std::string out(1 << 16, '\0');
  std::string result;
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  s.avail_in = static_cast<uInt>(stream.size());
  int status = Z_OK;
  while (status == Z_OK) {
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    status = inflate(&s, Z_NO_FLUSH);
    result.append(out.data(), out.size() - s.avail_out);
  }
  if (status != Z_STREAM_END) problem = s.msg ? s.msg : "cut short";
  if (s.avail_in != 0) problem = "bytes after the stream";
  inflateEnd(&s);
  return result;
}

// Path data alike text: repeats at every distance, so that the dictionary
// across blocks matters.
std::string document(std::size_t size) {
  std::mt19937 random(11);
  std::string text;
  while (text.size() < size) text += "<path d=\"M" + std::to_string(random() % 5000) + " " + std::to_string(random() % 900) + "L1 2z\"/>";
  text.resize(size);
  return text;
}

std::string compressed(const std::string& text, int level, unsigned threads) {
  MemoryBlockWriter out;
  GzipBlockWriter gzip(out, level, threads);
  // Writes of many sizes, some larger than a block.
  std::mt19937 random(3);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = std::min<std::size_t>(text.size() - at, random() % 3 == 0 ? random() % 300000 : random() % 90);
    gzip.writeBytes(text.data() + at, n);
    at += n;
  }
  gzip.finish();
  return out.bytes;
}

TEST(GzipBlockWriter, OneStreamOfTheSameBytesForAnyThreadsThatGunzipsToTheDocument) {
  const std::size_t block = GzipBlockWriter::kBlockBytes;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, block - 1, block, 2 * block, 5 * block + 777}) {
    const std::string text = document(size);
    for (int level : {1, 6, 9}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", level " + std::to_string(level));
      const std::string one = compressed(text, level, 1);
      std::string problem;
      EXPECT_EQ(gunzip(one, problem), text);
      EXPECT_EQ(problem, "");
      for (unsigned threads : {2u, 8u}) EXPECT_EQ(compressed(text, level, threads), one) << threads;
    }
  }
}

TEST(GzipBlockWriter, BlocksLeanOnTheOneBeforeThroughTheDictionary) {
  // Eight blocks of one repeated part: without the previous block's window
  // each block would cost at least the part alone, eight in all.
  std::string part = document(GzipBlockWriter::kBlockBytes / 8);
  std::string text;
  while (text.size() < 8 * GzipBlockWriter::kBlockBytes) text += part;
  const std::string stream = compressed(text, 6, 4);
  const std::string alone = compressed(part, 6, 1);
  EXPECT_LT(stream.size(), 4 * alone.size());
}

}  // namespace
}  // namespace quillmap
