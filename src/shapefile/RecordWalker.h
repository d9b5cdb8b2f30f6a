// Walks the records of a main file in file order, from byte 100 to the end
// its header gives. Every record handed out lies wholly inside the file;
// the walk always moves forward and ends, and says why when it ends early.
//
// A record header that cannot be right (its length is negative or runs past
// the end, or its shape type is none a shapefile has) means the walk has lost
// its step. With an index at hand the walk then goes on from the first
// indexed record after that spot; without one it ends there, or, for a
// record of a foreign type, hands the record on to be skipped.
#pragma once

#include <cstdint>
#include <string>

#include "shapefile/ShapeIndex.h"
#include "shapefile/ShapeLayout.h"
#include "diag/WarningSink.h"

namespace quillmap {

// Where a walk stands: a walk that starts from a state taken from another
// walk goes on exactly as that one does.
struct WalkState {
  std::uint64_t offset = kHeaderSize;
  std::uint64_t number = 0;  // of the last record handed out
  std::uint64_t indexCursor = 0;
  bool done = false;
};

class RecordWalker {
 public:
  // `file` holds at least the 100-byte header. The index is asked for only
  // when the walk meets a record it cannot step over.
  RecordWalker(Bytes file, WarningSink& warnings, IndexSource* index = nullptr,
               const WalkState& from = WalkState{});

  // The next record, or false when the walk is over.
  bool next(ShapeRecord& record) {
    // A record of a known type that fits: most records, in one short test.
    if (!done_ && offset_ < headerEnd_ && file_.size() - offset_ >= kRecordHeaderSize + 4) {
      const std::uint8_t* at = file_.data() + offset_;
      const std::int32_t contentWords = loadBigInt32(at + 4);
      const std::uint64_t size = kRecordHeaderSize + 2 * std::uint64_t(std::uint32_t(contentWords));
      if (contentWords >= 2 && size <= file_.size() - offset_ &&
          isKnownShapeType(loadLittleInt32(at + kRecordHeaderSize))) {
        record.bytes = file_.subspan(static_cast<std::size_t>(offset_), static_cast<std::size_t>(size));
        record.offset = offset_;
        record.number = ++number_;
        offset_ += size;
        return true;
      }
    }
    return nextChecked(record);
  }

  std::uint64_t recordsRead() const { return number_; }
  // The records this walk stepped over by going on from the index, by the
  // index's numbering: those between the last record handed out and the one
  // it goes on from. An index numbering backwards adds none.
  std::uint64_t recordsPassedOver() const { return passedOver_; }
  // The offset the next record is looked for at.
  std::uint64_t offset() const { return offset_; }
  WalkState state() const { return {offset_, number_, indexCursor_, done_}; }

 private:
  bool nextChecked(ShapeRecord& record);
  // Moves to the first indexed record after the current spot; false when
  // there is no usable index or no such record.
  bool resync(const std::string& why);
  void endWalk(const std::string& why);
  std::string here() const;

  Bytes file_;
  WarningSink& warnings_;
  IndexSource* index_;
  // The header's end of the records, 0 for none.
  std::uint64_t headerEnd_;
  std::uint64_t offset_;
  std::uint64_t number_;
  std::uint64_t indexCursor_;
  bool done_;
  // Not part of the state: each walk counts only the steps it takes itself,
  // so walks that share a file between them never count a record twice.
  std::uint64_t passedOver_ = 0;
};

}  // namespace quillmap
