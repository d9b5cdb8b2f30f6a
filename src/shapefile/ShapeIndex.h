// The index file (.shx) of a shapefile: a 100-byte header like the main
// file's, then one 8-byte entry a record, its offset and content length in
// 16-bit words. The walk uses it only to find its feet again after bytes it
// cannot step over.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include <string>

#include "diag/WarningSink.h"
#include "shapefile/ByteReader.h"
#include "shapefile/MappedFile.h"

namespace quillmap {

class ShapeIndex {
 public:
  // None unless the header is sound: the file code, and a length that the
  // file holds.
  static std::optional<ShapeIndex> read(Bytes file);

  std::uint64_t entryCount() const { return count_; }
  // The byte offset of record `i` in the main file.
  std::uint64_t recordOffset(std::uint64_t i) const;
  // The first entry from `from` on whose record starts after byte
  // `offset`, or entryCount().
  std::uint64_t firstEntryAfter(std::uint64_t offset, std::uint64_t from = 0) const;

 private:
  Bytes entries_;
  std::uint64_t count_ = 0;
};

// Hands the walk the index when it needs it, opening it at most once.
class IndexSource {
 public:
  virtual ~IndexSource() = default;
  // None when there is no usable index.
  virtual const ShapeIndex* index() = 0;
};

// An index already in memory.
class SpanIndexSource final : public IndexSource {
 public:
  explicit SpanIndexSource(Bytes file) : index_(ShapeIndex::read(file)) {}
  const ShapeIndex* index() override { return index_ ? &*index_ : nullptr; }

 private:
  std::optional<ShapeIndex> index_;
};

// The index file beside the main file, mapped on first use; the walks of
// several threads may ask for it at once.
class FileIndexSource final : public IndexSource {
 public:
  explicit FileIndexSource(std::string path) : path_(std::move(path)) {}
  const ShapeIndex* index() override;
  // Tells `sink` why an index that is there could not be used, once it was
  // asked for; nothing otherwise. For the caller, after the walks.
  void reportUnused(WarningSink& sink) const;

 private:
  std::string path_;
  std::once_flag opened_;
  std::string unused_;  // why the index is not used
  MappedFile file_;
  std::optional<ShapeIndex> index_;
};

}  // namespace quillmap
