// The rows of a table that a filter keeps: row n is the n-th record's.
// Records past the table's rows are kept or not as a row of nulls is.
#pragma once

#include <cstdint>
#include <vector>

namespace quillmap {

struct RowSelection {
  std::vector<std::uint8_t> rows;  // 1 for a row kept
  bool keepsPastRows = false;
  bool keepsEveryRow = false;

  bool keeps(std::uint64_t row) const {
    return row < rows.size() ? rows[static_cast<std::size_t>(row)] != 0 : keepsPastRows;
  }
};

}  // namespace quillmap
