#include "shapefile/ShapeIndex.h"

#include <algorithm>

#include "shapefile/ShapeLayout.h"

namespace quillmap {

namespace {
constexpr std::uint64_t kEntrySize = 8;
}

std::optional<ShapeIndex> ShapeIndex::read(Bytes file) {
  if (file.size() < kHeaderSize || fileCode(file) != kShapefileCode) return std::nullopt;
  std::int64_t length = recordsEnd(file);
  if (length < static_cast<std::int64_t>(kHeaderSize) ||
      static_cast<std::uint64_t>(length) > file.size()) {
    return std::nullopt;
  }
  ShapeIndex index;
  index.count_ = (static_cast<std::uint64_t>(length) - kHeaderSize) / kEntrySize;
  index.entries_ = file.subspan(kHeaderSize, static_cast<std::size_t>(index.count_ * kEntrySize));
  return index;
}

std::uint64_t ShapeIndex::recordOffset(std::uint64_t i) const {
  return 2 * static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                 loadBigInt32(entries_.data() + i * kEntrySize)));
}

std::uint64_t ShapeIndex::firstEntryAfter(std::uint64_t offset, std::uint64_t from) const {
  // Entries run in file order in every index a writer makes; a damaged one
  // may not, so this scans instead of searching. The walk only moves
  // forward, so it passes where the last search ended.
  for (std::uint64_t i = from; i < count_; ++i) {
    if (recordOffset(i) > offset) return i;
  }
  return count_;
}

const ShapeIndex* FileIndexSource::index() {
  std::call_once(opened_, [this] {
    try {
      file_.open(path_.c_str(), true, 0);
      index_ = ShapeIndex::read(file_.bytes());
    } catch (const OpenFailure& failure) {
      // No index: the walk ends where it lost its step.
      if (failure.code() != platform::kFileNotFoundError) unused_ = failure.what();
    }
  });
  return index_ ? &*index_ : nullptr;
}

void FileIndexSource::reportUnused(WarningSink& sink) const {
  if (!unused_.empty()) sink.warn(WarningKind::IndexResync, unused_ + "; the index is not used");
}

}  // namespace quillmap
