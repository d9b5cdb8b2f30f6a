// A CSV file read in place as RFC 4180 reads it: values quoted with commas,
// quotes ("") and line breaks inside, lines ended by CR LF or LF, UTF-8 with
// or without a byte order mark (else CP1252, with a warning). The
// delimiter, a comma, a semicolon or a tab, is the one of those the header
// line holds most of outside quotes. The header names the columns.
//
// Values are views of the bytes, which must outlive the table; only those
// with doubled quotes or in CP1252 are copied, into a pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shapefile/ByteReader.h"

namespace quillmap {

class CsvTable {
 public:
  // More columns than this is no table a join reads.
  static constexpr std::size_t kMaxColumns = 4096;

  // Throws Failure, with the line, for a quote that is never closed, a NUL
  // byte, no header, or too many columns. A row with more or fewer values
  // than the header gets a warning naming its line: the missing values are
  // null, the extra ones left out. A large file's rows are read on
  // `threads`, with the same result as on one.
  static CsvTable read(Bytes bytes, std::vector<std::string>& warnings, unsigned threads = 1);

  const std::vector<std::string>& columns() const { return columns_; }
  std::size_t rowCount() const { return rowCount_; }
  char delimiter() const { return delimiter_; }
  // The value as UTF-8, blanks around it trimmed; none when it is empty or
  // missing.
  std::optional<std::string_view> value(std::size_t row, std::size_t column) const;
  // The column of that name in any letter case, or none.
  std::optional<std::size_t> findColumn(std::string_view name) const;

 private:
  struct Cell {
    std::size_t offset = 0;  // into the bytes, or into the pool
    std::uint32_t length = 0;
    bool pooled = false;
    bool present = false;
  };
  // The rows of a stretch of the file, their lines counted from its first.
  struct Stretch {
    std::vector<Cell> cells;
    std::string pool;
    std::size_t rowCount = 0;
    std::uint64_t lines = 0;
    std::size_t badRows = 0;
    std::vector<std::uint64_t> badLines;  // the first few
  };
  CsvTable() = default;

  // Reads rows from `at`, a row's start on line `line`, until one ends at
  // or past `to` (with `headerOnly`, the header's); returns where it
  // stopped. While `header`, the first row that is not blank names the
  // columns. Throws Failure as read() does.
  std::size_t readRows(std::string_view text, std::size_t at, std::size_t to, std::uint64_t line, bool& header,
                       Stretch& out, bool headerOnly = false);
  // The rows after the header, cut into chunks at row starts found by the
  // quotes before them and read on threads; false when the file is too
  // small or a chunk does not end where the next begins (a quote inside an
  // unquoted value misleads the count), or fails: then it is read in one.
  bool readInParallel(std::string_view text, std::size_t from, std::uint64_t firstLine, unsigned threads,
                      Stretch& rows);

  Bytes bytes_;
  std::vector<std::string> columns_;
  std::vector<Cell> cells_;  // columns_.size() a row
  std::string pool_;
  std::size_t rowCount_ = 0;
  char delimiter_ = ',';
  bool utf8_ = true;
};

}  // namespace quillmap
