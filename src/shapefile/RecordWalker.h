// Walks the records of a main file in file order, from byte 100 to the end
// its header gives. Every record handed out lies wholly inside the file;
// the walk always moves forward and ends, and says why when it ends early.
#pragma once

#include <cstdint>

#include "shapefile/ShapeLayout.h"
#include "shapefile/WarningSink.h"

namespace quillmap {

class RecordWalker {
 public:
  // `file` holds at least the 100-byte header.
  RecordWalker(Bytes file, WarningSink& warnings);

  // The next record, or false when the walk is over.
  bool next(ShapeRecord& record);

  std::uint64_t recordsRead() const { return number_; }

 private:
  void endWalk(const char* why);

  Bytes file_;
  WarningSink& warnings_;
  std::int64_t headerEnd_;
  std::uint64_t offset_ = kHeaderSize;
  std::uint64_t number_ = 0;
  bool done_ = false;
};

}  // namespace quillmap
