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

class RecordWalker {
 public:
  // `file` holds at least the 100-byte header. The index is asked for only
  // when the walk meets a record it cannot step over.
  RecordWalker(Bytes file, WarningSink& warnings, IndexSource* index = nullptr);

  // The next record, or false when the walk is over.
  bool next(ShapeRecord& record);

  std::uint64_t recordsRead() const { return number_; }

 private:
  // Moves to the first indexed record after the current spot; false when
  // there is no usable index or no such record.
  bool resync(const std::string& why);
  void endWalk(const std::string& why);
  std::string here() const;

  Bytes file_;
  WarningSink& warnings_;
  IndexSource* index_;
  std::int64_t headerEnd_;
  std::uint64_t offset_ = kHeaderSize;
  std::uint64_t number_ = 0;
  std::uint64_t indexCursor_ = 0;
  bool done_ = false;
};

}  // namespace quillmap
