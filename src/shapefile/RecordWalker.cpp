#include "shapefile/RecordWalker.h"

namespace quillmap {

RecordWalker::RecordWalker(Bytes file, WarningSink& warnings, IndexSource* index,
                           const WalkState& from)
    : file_(file),
      warnings_(warnings),
      index_(index),
      headerEnd_(0),
      offset_(from.offset),
      number_(from.number),
      indexCursor_(from.indexCursor),
      done_(from.done) {
  const std::int64_t end = recordsEnd(file);
  if (end >= static_cast<std::int64_t>(kHeaderSize)) {
    headerEnd_ = static_cast<std::uint64_t>(end);
    return;
  }
  // A length of none, inside the header or beyond 2^31 words cannot be
  // right (other readers ignore it); the file's own size is used instead.
  // Only the walk from the start says so: one that goes on from another's
  // state has been told.
  headerEnd_ = file.size();
  if (from.offset == kHeaderSize && from.number == 0 && !from.done) {
    const auto words = static_cast<std::uint32_t>(fileLengthWords(file));
    warnings_.warn(WarningKind::FileLength,
                   "the header gives a file length of " + std::to_string(words) + " words (" +
                       std::to_string(2 * std::uint64_t{words}) + " bytes); the file's own " +
                       std::to_string(file.size()) + " bytes are read instead");
  }
}

std::string RecordWalker::here() const {
  return "record " + std::to_string(number_ + 1) + " at byte " + std::to_string(offset_);
}

void RecordWalker::endWalk(const std::string& why) {
  done_ = true;
  warnings_.warn(WarningKind::WalkEnded, here() + ": " + why + "; the records after it are not read");
}

bool RecordWalker::resync(const std::string& why) {
  const ShapeIndex* index = index_ ? index_->index() : nullptr;
  if (index == nullptr) return false;
  for (std::uint64_t entry = index->firstEntryAfter(offset_, indexCursor_);
       entry < index->entryCount(); entry = index->firstEntryAfter(offset_, entry + 1)) {
    std::uint64_t target = index->recordOffset(entry);
    // Only a record header wholly inside the file is a place to go on from.
    if (target < kHeaderSize || !fits(file_, target, kRecordHeaderSize)) continue;
    if (target >= headerEnd_) break;
    warnings_.warn(WarningKind::IndexResync, here() + ": " + why +
                                                 "; going on from the index, at record " +
                                                 std::to_string(entry + 1) + " at byte " +
                                                 std::to_string(target));
    // The cursor only moves forward, so the sum of these stays within the
    // index's entries.
    if (entry > number_) passedOver_ += entry - number_;
    offset_ = target;
    number_ = entry;
    indexCursor_ = entry;
    return true;
  }
  // Every entry from the cursor on has now failed for good: the spot only
  // moves forward. Later losses need not scan them again.
  indexCursor_ = index->entryCount();
  return false;
}

bool RecordWalker::nextChecked(ShapeRecord& record) {
  while (!done_) {
    // Records start before the header's end; bytes after it are not records.
    if (offset_ >= headerEnd_) {
      done_ = true;
      return false;
    }
    const std::uint64_t left = file_.size() - offset_;  // offset_ never passes the file's end
    if (left == 0) {
      done_ = true;
      warnings_.warn(WarningKind::WalkEnded,
                     here() + ": the file ends here, before the " + std::to_string(headerEnd_) +
                         " bytes its header gives; " + std::to_string(number_) + " records read");
      return false;
    }
    if (left < kRecordHeaderSize) {
      endWalk("the record header is cut off by the end of the file");
      return false;
    }
    const std::int32_t contentWords = loadBigInt32(file_.data() + offset_ + kContentLengthOffset);
    if (contentWords < 0) {
      std::string why = "its content length " + std::to_string(contentWords) + " is negative";
      if (!resync(why)) endWalk(why);
      continue;
    }
    const std::uint64_t size = kRecordHeaderSize + 2 * std::uint64_t(contentWords);
    if (size > left) {
      std::string why = "its content of " + std::to_string(size - kRecordHeaderSize) +
                        " bytes runs past the end of the file";
      if (!resync(why)) endWalk(why);
      continue;
    }
    if (size >= kRecordHeaderSize + 4) {
      const std::int32_t type = loadLittleInt32(file_.data() + offset_ + kRecordHeaderSize);
      if (!isKnownShapeType(type) &&
          resync("shape type " + std::to_string(type) + " is not a shapefile type")) {
        continue;
      }
    }
    // Both lie inside the span, so they fit its size type.
    record.bytes =
        file_.subspan(static_cast<std::size_t>(offset_), static_cast<std::size_t>(size));
    record.offset = offset_;
    record.number = ++number_;
    offset_ += size;
    return true;
  }
  return false;
}

}  // namespace quillmap
