// The drawing order that -sortby=FIELD[:desc] asks for: records by the
// field's value, so that what matters is drawn on top.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "shapefile/AttributeTable.h"

namespace quillmap {

// The rows of `table` in the field's order: numbers as numbers, other
// values (text, dates, logicals) by their UTF-8 bytes, which is code point
// order; nulls first in either direction, equal values in row order. The
// same order for any number of threads: it is worked out on one.
std::vector<std::uint32_t> fieldOrder(const AttributeTable& table, std::size_t field, bool descending);

// "FIELD" or "FIELD:desc" (or ":asc", any letter case) into the field's
// name and the direction; false for a suffix that is neither or no name.
bool splitSortBy(std::string_view text, std::string_view& field, bool& descending);

}  // namespace quillmap
