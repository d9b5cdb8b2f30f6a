#include "shapefile/RecordWalker.h"

#include <string>

namespace quillmap {

RecordWalker::RecordWalker(Bytes file, WarningSink& warnings)
    : file_(file), warnings_(warnings), headerEnd_(recordsEnd(file)) {}

void RecordWalker::endWalk(const char* why) {
  done_ = true;
  warnings_.warn(WarningKind::WalkEnded, "record " + std::to_string(number_ + 1) + " at byte " +
                                             std::to_string(offset_) + ": " + why +
                                             "; the records after it are not read");
}

bool RecordWalker::next(ShapeRecord& record) {
  if (done_) return false;
  // Records start before the header's end; bytes after it are not records.
  if (headerEnd_ <= 0 || offset_ >= static_cast<std::uint64_t>(headerEnd_)) {
    done_ = true;
    return false;
  }
  std::uint64_t left = file_.size() - offset_;  // offset_ never passes the file's end
  if (left == 0) {
    done_ = true;
    warnings_.warn(WarningKind::WalkEnded,
                   "the file ends at byte " + std::to_string(offset_) + ", before the " +
                       std::to_string(headerEnd_) + " bytes its header gives; " +
                       std::to_string(number_) + " records read");
    return false;
  }
  if (left < kRecordHeaderSize) {
    endWalk("the record header is cut off by the end of the file");
    return false;
  }
  std::int32_t contentWords = loadBigInt32(file_.data() + offset_ + 4);
  if (contentWords < 0) {
    endWalk(("its content length " + std::to_string(contentWords) + " is negative").c_str());
    return false;
  }
  std::uint64_t size = kRecordHeaderSize + 2 * std::uint64_t(contentWords);
  if (size > left) {
    endWalk(("its content of " + std::to_string(size - kRecordHeaderSize) +
             " bytes runs past the end of the file")
                .c_str());
    return false;
  }
  record.bytes = file_.subspan(offset_, size);
  record.offset = offset_;
  record.number = ++number_;
  offset_ += size;
  return true;
}

}  // namespace quillmap
