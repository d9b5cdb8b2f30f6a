/*
 * Works out the order in which a table's rows are sorted by one field, as a list of row numbers
 * that leaves the table itself untouched, and reads the "field:direction" text that asks for it.
 * Rows without a value come first in both directions, and ties keep table order.
 */
#include "theme/SortOrder.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "text/Ascii.h"

namespace quillmap {

std::vector<std::uint32_t> fieldOrder(const AttributeTable& table, std::size_t field, bool descending) {
  const std::size_t rows = static_cast<std::size_t>(table.rowCount());
  std::vector<std::uint32_t> order(rows);
  std::iota(order.begin(), order.end(), 0u);
  std::vector<std::uint8_t> null(rows, 1);
  // NaN counts as no value: it compares false with everything, which would break the strict
  // ordering std::stable_sort requires.
  if (table.fields()[field].type == FieldType::Number) {
    std::vector<double> key(rows, 0);
    for (std::size_t row = 0; row < rows; ++row) {
      const std::optional<double> value = table.number(row, field);
      if (value && !std::isnan(*value)) {
        key[row] = *value == 0 ? 0 : *value;  // -0 and 0 tie
        null[row] = 0;
      }
    }
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      // Tested before descending is looked at, so the direction never moves the empty rows.
      if (null[a] != null[b]) return null[a] > null[b];
      return descending ? key[a] > key[b] : key[a] < key[b];
    });
    return order;
  }
  // The values in one pool, each row's from its start to the next's.
  std::string pool;
  // The extra entry holds the pool's end, so the last row needs no special case.
  std::vector<std::size_t> start(rows + 1, 0);
  for (std::size_t row = 0; row < rows; ++row) {
    start[row] = pool.size();
    null[row] = table.appendValue(pool, row, field) ? 0 : 1;
  }
  start[rows] = pool.size();
  // Views are taken only once the pool is complete, since growth may move its characters.
  auto text = [&](std::uint32_t row) { return std::string_view(pool).substr(start[row], start[row + 1] - start[row]); };
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (null[a] != null[b]) return null[a] > null[b];
    // string_view compares bytes as unsigned char: code point order.
    return descending ? text(a) > text(b) : text(a) < text(b);
  });
  return order;
}

bool splitSortBy(std::string_view text, std::string_view& field, bool& descending) {
  // The last colon splits, so "a:b:desc" names field "a:b".
  const std::size_t colon = text.rfind(':');
  field = text::trimBlanks(text.substr(0, colon));
  descending = false;
  if (colon != std::string_view::npos) {
    const std::string_view direction = text::trimBlanks(text.substr(colon + 1));
    if (text::equalsIgnoringCase(direction, "desc")) {
      descending = true;
    } else if (!text::equalsIgnoringCase(direction, "asc")) {
      return false;
    }
  }
  return !field.empty();
}

}  // namespace quillmap
