/*
 * Fills two blocks in turn and hands their bytes to the sink in the order they came in. Converted
 * text and raw bytes share one path, writeBytes() and then put(), which switches blocks.
 * Destruction flushes nothing, so flushAll() has to be the last call.
 */
#include "svg/BlockWriter.h"

#include <cstring>

#include "text/Utf8.h"

namespace quillmap {

BlockWriter::BlockWriter() {
  a_.owner = this;
  a_.partner = &b_;
  b_.owner = this;
  b_.partner = &a_;
}

void BlockWriter::passOn(WriteBlock& block) {
  std::size_t count = block.used();
  writeRaw(block.data, count);
  totalWritten_ += static_cast<std::uint32_t>(count);
  bytesPassedOn_ += count;
  block.cursor = block.data;
}

// A block filled to its last byte is kept and the partner takes over, so a full block met here
// holds the oldest bytes and goes out first. An exact fit counts as full: with 100 bytes free, 99
// stay current here, 100 switch.
BlockWriter::WriteBlock* BlockWriter::WriteBlock::put(const std::uint8_t* input, std::size_t count, std::size_t& taken) {
  if (cursor == end) owner->passOn(*this);
  std::size_t free = static_cast<std::size_t>(end - cursor);
  if (count < free) {
    std::memcpy(cursor, input, count);
    cursor += count;
    taken = count;
    return this;
  }
  std::memcpy(cursor, input, free);
  cursor = end;
  taken = free;
  return partner;
}

void BlockWriter::writeBytes(const void* bytes, std::size_t count) {
  const auto* input = static_cast<const std::uint8_t*>(bytes);
  // The common case: a short piece that fits the current block.
  if (count < static_cast<std::size_t>(current_->end - current_->cursor)) {
    std::memcpy(current_->cursor, input, count);
    current_->cursor += count;
    return;
  }
  while (count > 0) {
    std::size_t taken = 0;
    current_ = current_->put(input, count, taken);
    input += taken;
    count -= taken;
  }
}

void BlockWriter::writeText(const char16_t* text, std::size_t count) {
  // A UTF-16 unit needs at most 3 bytes in UTF-8 and a surrogate pair 4, so this always suffices.
  // 100 units allocate 600 bytes, which then serve up to 150.
  std::size_t need = 4 * count;
  if (conversionCapacity_ < need) {
    conversionCapacity_ = need + 200;
    conversion_.reset();
    conversion_.reset(new std::uint8_t[conversionCapacity_]);
  }
  if (count == 0) return;
  std::size_t m = utf16ToUtf8(text, count, conversion_.get(), conversionCapacity_);
  writeBytes(conversion_.get(), m);
}

void BlockWriter::passOnBlocks() {
  WriteBlock& c = *current_;
  WriteBlock& p = *c.partner;
  // A full current block is older than its partner and must go first; otherwise the partner is the
  // older one.
  if (c.cursor == c.end) passOn(c);
  passOn(p);
  passOn(c);
}

void BlockWriter::flushAll() {
  passOnBlocks();
  flushSink();
}

void BlockWriter::passThrough(const void* bytes, std::size_t count) {
  passOnBlocks();
  writeRaw(static_cast<const std::uint8_t*>(bytes), count);
  totalWritten_ += static_cast<std::uint32_t>(count);
  bytesPassedOn_ += count;
}

void FileBlockWriter::writeRaw(const std::uint8_t* bytes, std::size_t count) {
  if (gatherCapacity_ == 0) return writeFile(bytes, count);
  // A large piece is written as it is, not copied first.
  const bool large = count >= gatherCapacity_ / 4;
  // Gathered bytes leave first to keep the order. With a capacity of 65536, pieces from 16384
  // bytes up bypass the buffer.
  if (large || count > gatherCapacity_ - gatheredCount_) {
    flushSink();
    if (large) return writeFile(bytes, count);
  }
  if (count > 0) std::memcpy(gathered_.get() + gatheredCount_, bytes, count);
  gatheredCount_ += count;
}

void FileBlockWriter::flushSink() {
  if (gatheredCount_ == 0) return;
  writeFile(gathered_.get(), gatheredCount_);
  gatheredCount_ = 0;
}

void FileBlockWriter::writeFile(const std::uint8_t* bytes, std::size_t count) {
  // A 32-bit count a call.
  constexpr std::size_t kLargestWrite = std::size_t{1} << 30;
  while (count > 0) {
    const std::size_t piece = count < kLargestWrite ? count : kLargestWrite;
    lastWriteOk_ = platform::writeFile(handle_, bytes, static_cast<std::uint32_t>(piece));
    // The error is kept for the first failure alone; the remaining pieces are still tried.
    if (!lastWriteOk_ && allWritesOk_) {
      allWritesOk_ = false;
      firstError_ = platform::lastError();
    }
    bytes += piece;
    count -= piece;
  }
}

}  // namespace quillmap
