// The output of one batch of records, written on a thread of its own: the
// blocks are kept in memory until the batch's turn to join the document.
// A batch whose output outgrows its limit waits for that turn instead and
// then passes its bytes straight on, so memory stays bounded whatever one
// record holds.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "svg/BlockWriter.h"

namespace quillmap {

class BatchBlockWriter final : public BlockWriter {
 public:
  // Collects into `kept` from now on. Past `limit` bytes, `takeTurn` is
  // asked for the writer to pass everything to; null drops the rest.
  void begin(std::string& kept, std::size_t limit, std::function<BlockWriter*()> takeTurn) {
    kept_ = &kept;
    limit_ = limit;
    takeTurn_ = std::move(takeTurn);
    through_ = nullptr;
    dropping_ = false;
  }

 protected:
  void writeRaw(const std::uint8_t* bytes, std::size_t count) override {
    if (through_) return through_->passThrough(bytes, count);
    if (dropping_ || kept_ == nullptr) return;
    kept_->append(reinterpret_cast<const char*>(bytes), count);
    if (kept_->size() < limit_) return;
    through_ = takeTurn_ ? takeTurn_() : nullptr;
    if (through_) through_->passThrough(kept_->data(), kept_->size());
    dropping_ = through_ == nullptr;
    kept_->clear();
  }

 private:
  std::string* kept_ = nullptr;
  std::size_t limit_ = 0;
  std::function<BlockWriter*()> takeTurn_;
  BlockWriter* through_ = nullptr;
  bool dropping_ = false;
};

}  // namespace quillmap
