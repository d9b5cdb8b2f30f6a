// The drawing order of -sortby over a table.
#include "theme/SortOrder.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/TableBuilder.h"

namespace quillmap {
namespace {

using Order = std::vector<std::uint32_t>;

AttributeTable tableOf(const testing::TableBuilder& builder, std::vector<std::uint8_t>& bytes) {
  bytes = builder.bytes();
  return AttributeTable::read(Bytes(bytes.data(), bytes.size()));
}

TEST(SortOrder, NumbersAsNumbersNullsFirstTiesInRecordOrder) {
  testing::TableBuilder builder;
  builder.field("N", 'N', 10, 2);
  for (const char* value : {"10", "", "-2.5", "9", "10", "-0", "0", "", "100"}) builder.row({value});
  std::vector<std::uint8_t> bytes;
  const AttributeTable table = tableOf(builder, bytes);
  // 9 before 10 before 100: not by their text; -0 and 0 tie.
  EXPECT_EQ(fieldOrder(table, 0, false), (Order{1, 7, 2, 5, 6, 3, 0, 4, 8}));
  EXPECT_EQ(fieldOrder(table, 0, true), (Order{1, 7, 8, 0, 4, 3, 5, 6, 2}));
}

TEST(SortOrder, TextByCodePoint) {
  testing::TableBuilder builder;
  builder.field("T", 'C', 12).languageDriver(0x57);  // ANSI: the bytes as UTF-8 are read as they are
  for (const char* value : {"b", "a", "\xC3\xA9t\xC3\xA9", "Z", "", "a", "10", "9"}) builder.row({value});
  std::vector<std::uint8_t> bytes;
  const AttributeTable table = tableOf(builder, bytes);
  const Order ascending = fieldOrder(table, 0, false);
  ASSERT_EQ(ascending.size(), 8u);
  EXPECT_EQ(ascending.front(), 4u);  // the blank value is null
  // Digits, then capitals, then small letters, then what is past ASCII;
  // "10" before "9" as text.
  EXPECT_EQ(Order(ascending.begin() + 1, ascending.end()), (Order{6, 7, 3, 1, 5, 0, 2}));
  const Order descending = fieldOrder(table, 0, true);
  EXPECT_EQ(descending, (Order{4, 2, 0, 1, 5, 3, 7, 6}));
}

TEST(SortOrder, FieldAndDirection) {
  struct Case {
    const char* text;
    bool ok;
    const char* field;
    bool descending;
  } cases[] = {{"POP", true, "POP", false},          {"POP:desc", true, "POP", true},
               {"POP:DESC", true, "POP", true},      {" POP : asc ", true, "POP", false},
               {"POP:down", false, "POP", false},    {":desc", false, "", true},
               {"", false, "", false},               {"A:B:desc", true, "A:B", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string_view field;
    bool descending = false;
    EXPECT_EQ(splitSortBy(c.text, field, descending), c.ok);
    if (c.ok) {
      EXPECT_EQ(field, c.field);
      EXPECT_EQ(descending, c.descending);
    }
  }
}

}  // namespace
}  // namespace quillmap
