// Warnings kept to be told later: a batch of records converted on one thread
// keeps its warnings here, and they reach the one real sink in record order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "diag/WarningSink.h"

namespace quillmap {

class WarningLog final : public WarningSink {
 public:
  void warn(WarningKind kind, std::string_view message) override {
    entries_.push_back({kind, text_.size(), message.size()});
    text_.append(message);
  }

  // Tells `sink` every warning kept, in the order they came.
  void replay(WarningSink& sink) const {
    for (const Entry& e : entries_) {
      sink.warn(e.kind, std::string_view(text_).substr(e.start, e.length));
    }
  }
  // Forgets the warnings; the storage is kept for the next batch.
  void clear() {
    entries_.clear();
    text_.clear();
  }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  void swap(WarningLog& other) noexcept {
    entries_.swap(other.entries_);
    text_.swap(other.text_);
  }

 private:
  struct Entry {
    WarningKind kind;
    std::size_t start;
    std::size_t length;
  };
  std::vector<Entry> entries_;
  std::string text_;
};

}  // namespace quillmap
