/*
 * Joins CSV rows to a small attribute table and checks the resulting values, field types, counts
 * and warnings. Joined does the whole sequence in its constructor: read the CSV, read the table,
 * then join the two by a field and a column. Its helpers turn a field of the joined table into one
 * string, so a test can compare all rows at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/Failure.h"
#include "shapefile/AttributeTable.h"
#include "shapefile/CsvTable.h"
#include "support/TableBuilder.h"

namespace quillmap {
namespace {

using testing::TableBuilder;

// Four counties keyed by a text FIPS with leading zeros, and a number field.
std::vector<std::uint8_t> counties() {
  // The last row has a blank key and a blank number, so it stands for a record that no CSV row
  // matches.
  return TableBuilder()
      .field("FIPS", 'C', 5)
      .field("NAME", 'C', 12)
      .field("CODE", 'N', 6)
      .row({"01001", "Autauga", "1001"})
      .row({"01003", "Baldwin", "1003"})
      .row({"01005", "Barbour", "1005"})
      .row({"", "Nowhere", ""})
      .bytes();
}

// Keeps the bytes of both inputs beside the tables read from them, for as long as the test looks
// at the result.
struct Joined {
  std::vector<std::uint8_t> dbf = counties();
  std::string csvText;
  std::vector<std::string> warnings;
  std::optional<CsvTable> csv;
  std::optional<AttributeTable> table;
  JoinCounts counts;

  Joined(std::string text, std::string_view field, std::string_view column) : csvText(std::move(text)) {
    // Reading and joining add to the same list, so a test that expects one warning also rules out
    // any from reading.
    csv = CsvTable::read(Bytes(reinterpret_cast<const std::uint8_t*>(csvText.data()), csvText.size()), warnings);
    table = AttributeTable::read(Bytes(dbf.data(), dbf.size()));
    counts = table->join(*csv, field, column, warnings);
  }
  // Every row's value of the field, "~" for null, joined by "|".
  std::string column(std::string_view name) const {
    const std::optional<std::size_t> field = table->findField(name);
    // Gives a text that matches no expectation, so a missing field shows in the failure message.
    if (!field) return "no field";
    std::string out;
    for (std::uint64_t row = 0; row < table->rowCount(); ++row) {
      std::string value;
      out += (row ? "|" : "") + (table->appendValue(value, row, *field) ? value : std::string("~"));
    }
    return out;
  }
  // The field has to exist, as the lookup result is used unchecked; column() is the one that copes
  // with a missing name.
  FieldType type(std::string_view name) const { return table->fields()[*table->findField(name)].type; }
};

TEST(TableJoin, JoinsByTheKeysText) {
  // Leading zeros stay: "01001" matches "01001", not 1001.
  const Joined j("fips,births,code2,NAME\n01003,250,007,Baldwin Co\n01001,0.5,8,Autauga Co\n99999,1,9,x\n",
                 "FIPS", "fips");
  // Values come in the order of the table's records, not of the CSV: 01001 has 0.5 although its
  // row is second.
  EXPECT_EQ(j.column("births"), "0.5|250|~|~");
  EXPECT_EQ(j.type("births"), FieldType::Number);
  EXPECT_EQ(j.column("code2"), "8|007|~|~");  // a leading zero makes text
  EXPECT_EQ(j.type("code2"), FieldType::Text);
  // A column named as a field replaces it, with a warning.
  EXPECT_EQ(j.column("NAME"), "Autauga Co|Baldwin Co|~|~");
  // The replaced NAME leaves its old place and comes back among the CSV columns, in their order.
  // The key column is not added.
  EXPECT_EQ(j.table->fieldList(), "FIPS, CODE, births, code2, NAME");
  // Matched and unmatched count the table's four records; unusedRows counts CSV rows, here the one
  // with key 99999.
  EXPECT_EQ(j.counts.matched, 2u);
  EXPECT_EQ(j.counts.unmatched, 2u);
  EXPECT_EQ(j.counts.unusedRows, 1u);
  ASSERT_EQ(j.warnings.size(), 1u);
  EXPECT_EQ(j.warnings[0], "-join: the columns \"NAME\" replace the table's fields of that name");
}

TEST(TableJoin, NumberKeysMatchAsTheAttributesGiveThem) {
  // CODE is N 6: its text is "1001", whatever the padding.
  const Joined j("code;value\n1001;1\n1001;2\n1005;3\n1005;4\n", "CODE", "CODE");
  // The first row of a repeated key wins, so 1001 gets 1 and 1005 gets 3.
  EXPECT_EQ(j.column("value"), "1|~|3|~");
  ASSERT_EQ(j.warnings.size(), 1u);
  EXPECT_EQ(j.warnings[0], "2 rows repeat a key of an earlier row (\"1001\", \"1005\"); the first row of each key is joined");
}

// "1001" and "01001" differ as text, so nothing matches. The table's list stops after three keys
// with "...", while the two of the CSV are given in full.
TEST(TableJoin, FewMatchesNameTheKeysOfEachSide) {
  const Joined j("FIPS,v\n1001,1\n1003,2\n", "FIPS", "FIPS");
  ASSERT_EQ(j.warnings.size(), 1u);
  EXPECT_EQ(j.warnings[0],
            "-joinkey: 0 of 4 records have a row; keys of the table without one: \"01001\", \"01003\", \"01005\", ...; "
            "of the CSV without a record: \"1001\", \"1003\"");
}

TEST(TableJoin, AKeyThereIsNoneOfIsRefusedWithTheNearestName) {
  // The inner catch checks the wording and throws again; EXPECT_THROW then makes a join that
  // succeeds fail the test.
  EXPECT_THROW(
      {
        try {
          Joined j("FIPS,v\n", "FIPSS", "FIPS");
        } catch (const Failure& failure) {
          EXPECT_STREQ(failure.what(), "-joinkey: the table has no field \"FIPSS\"; did you mean \"FIPS\"?");
          throw;
        }
      },
      Failure);
  EXPECT_THROW(
      {
        try {
          Joined j("GEOID,v\n", "FIPS", "GEOIDS");
        } catch (const Failure& failure) {
          EXPECT_STREQ(failure.what(), "-join: the header has no column \"GEOIDS\"; did you mean \"GEOID\"?");
          throw;
        }
      },
      Failure);
}

}  // namespace
}  // namespace quillmap
