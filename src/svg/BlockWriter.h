// The double-buffered output of the document. Text and bytes are collected
// in two 8192-byte blocks; a full block goes to the sink (`writeRaw`) only
// when it is about to be reused, or at `flushAll`. Wide text is converted to
// UTF-8 on the way in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace quillmap {

inline constexpr std::size_t kBlockSize = 8192;

class BlockWriter {
 public:
  BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  virtual ~BlockWriter() = default;

  void writeText(const char16_t* text, std::size_t count);
  void writeText(std::u16string_view text) { writeText(text.data(), text.size()); }
  void writeBytes(const void* bytes, std::size_t count);
  // ASCII text is its own UTF-8: it skips the conversion.
  void writeAscii(std::string_view text) { writeBytes(text.data(), text.size()); }
  void flushAll();
  // Passes on what the blocks hold, then `bytes` in one piece: output
  // gathered elsewhere (another writer's blocks) joins without a copy.
  void passThrough(const void* bytes, std::size_t count);

  // Room to format up to `n` bytes in place at the end of the current
  // block, or null when they might reach its end; commit() then takes the
  // bytes up to `end`. The blocks change as writeBytes of those bytes would
  // change them.
  char* room(std::size_t n) {
    return n < static_cast<std::size_t>(current_->end - current_->cursor)
               ? reinterpret_cast<char*>(current_->cursor)
               : nullptr;
  }
  void commit(char* end) { current_->cursor = reinterpret_cast<std::uint8_t*>(end); }

  // The bytes handed to the sink so far.
  std::uint32_t totalWritten() const { return totalWritten_; }
  // Every byte passed on to the sink so far, without wrapping.
  std::uint64_t bytesPassedOn() const { return bytesPassedOn_; }

 protected:
  virtual void writeRaw(const std::uint8_t* bytes, std::size_t count) = 0;
  // The end of flushAll, for a sink that holds bytes back.
  virtual void flushSink() {}

 private:
  friend struct BlockWriterProbe;  // the tests look at the blocks

  struct WriteBlock {
    // Takes a prefix of [input, input + count) and returns the block that
    // is to be current next; `taken` is how many bytes it took.
    WriteBlock* put(const std::uint8_t* input, std::size_t count, std::size_t& taken);
    std::size_t used() const { return static_cast<std::size_t>(cursor - data); }

    BlockWriter* owner = nullptr;
    WriteBlock* partner = nullptr;
    std::uint8_t data[kBlockSize];
    std::uint8_t* cursor = data;
    std::uint8_t* end = data + kBlockSize;
  };

  void passOn(WriteBlock& block);
  void passOnBlocks();

  WriteBlock a_;
  WriteBlock b_;
  WriteBlock* current_ = &a_;
  std::uint32_t totalWritten_ = 0;
  std::uint64_t bytesPassedOn_ = 0;
  std::size_t conversionCapacity_ = 0;
  std::unique_ptr<std::uint8_t[]> conversion_;
};

// Writes the blocks to an open file; the handle is not owned. With
// `gatherBytes`, blocks are gathered up to that many bytes a system call,
// which costs far less than one call a block; flushAll writes the rest.
class FileBlockWriter final : public BlockWriter {
 public:
  explicit FileBlockWriter(platform::Handle handle, std::size_t gatherBytes = 0)
      : handle_(handle),
        lastWriteOk_(platform::isValid(handle)),
        gatherCapacity_(gatherBytes),
        gathered_(gatherBytes > 0 ? new std::uint8_t[gatherBytes] : nullptr) {}

  // Whether the last write succeeded.
  bool succeeded() const { return lastWriteOk_; }
  // Whether every write so far succeeded; a later success does not hide an
  // earlier failure.
  bool allWritesOk() const { return allWritesOk_ && lastWriteOk_; }
  // The error of the first failed write.
  platform::ErrorCode firstError() const { return firstError_; }

 protected:
  void writeRaw(const std::uint8_t* bytes, std::size_t count) override;
  void flushSink() override;

 private:
  void writeFile(const std::uint8_t* bytes, std::size_t count);

  platform::Handle handle_;
  bool lastWriteOk_;
  bool allWritesOk_ = true;
  platform::ErrorCode firstError_ = 0;
  std::size_t gatherCapacity_;
  std::size_t gatheredCount_ = 0;
  std::unique_ptr<std::uint8_t[]> gathered_;
};

// Collects the document in memory, for callers without a file.
class MemoryBlockWriter final : public BlockWriter {
 public:
  std::string bytes;

 protected:
  void writeRaw(const std::uint8_t* data, std::size_t count) override {
    bytes.append(reinterpret_cast<const char*>(data), count);
  }
};

}  // namespace quillmap
