/*
 * Tests how the rows of an attribute table become the attributes and title of SVG elements. A
 * table is built in memory and read back, the options are resolved to its fields, and an
 * ElementAttributes is started on one row after another while its text is compared whole. What
 * concerns many records, such as repeated ids, gathers in an AttributeNotes and is checked as
 * lines of text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/Failure.h"
#include "shapefile/AttributeTable.h"
#include "support/TableBuilder.h"
#include "svg/AttributeMarkup.h"

namespace quillmap {
namespace {

using testing::TableBuilder;

// bytes is declared before table, so the table is destroyed first. Returning the object through a
// unique_ptr leaves both members where they are in memory.
struct Loaded {
  std::vector<std::uint8_t> bytes;
  std::optional<AttributeTable> table;
};

// The table is read from bytes that the fixture keeps alive.
std::unique_ptr<Loaded> load(const TableBuilder& builder) {
  auto loaded = std::make_unique<Loaded>();
  loaded->bytes = builder.bytes();
  loaded->table = AttributeTable::read(Bytes(loaded->bytes.data(), loaded->bytes.size()));
  return loaded;
}

// Each row stands for a case: row 0 is plain, row 1 has no BIR74, row 2 repeats the id of row 0
// and needs escaping, row 3 is deleted, and row 4 has a blank id. The tests rely on these
// positions and on the count of 5. Memo gets no value and is filled with blanks.
TableBuilder counties() {
  TableBuilder b;
  b.field("FIPS", 'C', 6).field("NAME", 'C', 20).field("BIR74", 'N', 24, 15)
      .field("RATE", 'N', 4).field("Memo", 'M', 10);
  b.row({"37009", "Ashe", "1091.000000000000000", "4"});
  b.row({"37005", "Alleghany", "", "2"});
  b.row({"37009", "O'Hare & <Sons>", "5", ""});
  b.row({"37171", "Surry", "3188", "1"}, true);
  b.row({"", "Very Big City", "1", "3"});
  return b;
}

// The fields, or none with the Failure's reason in `why`.
std::optional<AttributeFields> resolve(const AttributeTable& table, const AttributeOptions& o,
                                       std::vector<std::string>& warnings, std::string& why) {
  try {
    return AttributeFields::resolve(table, o, warnings);
  } catch (const Failure& failure) {
    why = failure.what();
    return std::nullopt;
  }
}

TEST(AttributeMarkup, NamesForDatasetAndClassTokens) {
  EXPECT_EQ(dataAttributeName("BIR74"), "data-bir74");
  EXPECT_EQ(dataAttributeName("Name Long"), "data-name_long");
  EXPECT_EQ(dataAttributeName("a-b_c.d"), "data-a-b_c_d");
  // The two bytes C3 96 are one letter and give one underscore. Class tokens, in contrast, keep
  // letters beyond ASCII.
  EXPECT_EQ(dataAttributeName("GR\xC3\x96SSE"), "data-gr_sse");
  EXPECT_EQ(classTokenText("Very Big City"), "very_big_city");
  EXPECT_EQ(classTokenText("a.b:c/d'e\"f"), "a_b_c_d_e_f");
  EXPECT_EQ(classTokenText("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
  EXPECT_EQ(splitFieldList(" NAME, BIR74 ,,RATE "),
            (std::vector<std::string>{"NAME", "BIR74", "RATE"}));
}

TEST(AttributeMarkup, ElementsCarryIdClassDataAndTitleInThatOrder) {
  auto t = load(counties());
  AttributeOptions options;
  // Field names are matched without regard to case: "fips" finds FIPS, and "rate" finds RATE.
  options.idField = "fips";
  options.idPrefix = "c";
  options.dataFields = {"Name", "BIR74"};
  options.titleField = "NAME";
  options.classFields = {"rate"};
  std::vector<std::string> warnings;
  std::string why;
  auto fields = resolve(*t->table, options, warnings, why);
  ASSERT_TRUE(fields) << why;
  RepeatedIds repeats(*t->table, *fields);
  ElementAttributes element(*t->table, *fields, repeats);
  AttributeNotes notes;

  // The row counts from 0 and the record number from 1; the notes speak of records.
  element.start(0, 1, notes);
  EXPECT_EQ(element.startTagText(),
            " id='c37009' class='rate-4' data-name='Ashe' data-bir74='1091'");
  EXPECT_EQ(element.titleText(), "<title>Ashe</title>");

  // A null value leaves its attribute out.
  element.start(1, 2, notes);
  EXPECT_EQ(element.startTagText(), " id='c37005' class='rate-2' data-name='Alleghany'");

  // A repeated id gives the later record none; text is escaped.
  element.start(2, 3, notes);
  // RATE is blank in this row as well, so the class is missing along with the id.
  EXPECT_EQ(element.startTagText(),
            " data-name='O&#39;Hare &#38; &#60;Sons&#62;' data-bir74='5'");
  EXPECT_EQ(element.titleText(), "<title>O&#39;Hare &#38; &#60;Sons&#62;</title>");

  // A deleted row gives nothing; an empty id value gives no id.
  element.start(3, 4, notes);
  EXPECT_EQ(element.startTagText(), "");
  EXPECT_EQ(element.titleText(), "");
  element.start(4, 5, notes);
  EXPECT_EQ(element.startTagText(), " class='rate-3' data-name='Very Big City' data-bir74='1'");

  // Past the last row: nothing, counted for one summed note.
  element.start(5, 6, notes);
  EXPECT_EQ(element.startTagText(), "");
  element.start(6, 7, notes);

  // A thematic style adds class tokens and attributes after the table's.
  element.start(0, 1, notes);
  // Both calls add to the element started last. Starting row 0 again gives its id again, because
  // repeats are judged by the rows of the table and not by what has been written.
  element.addClass("class-2");
  element.addAttribute("fill", "#ff0000");
  EXPECT_EQ(element.startTagText(),
            " id='c37009' class='rate-4 class-2' data-name='Ashe' data-bir74='1091' "
            "fill='#ff0000'");

  // Rows 5 and 6 do not exist, which makes 2 elements from record 6 on. The deleted row and the
  // blank id bring no note.
  EXPECT_EQ(notes.lines(t->table->rowCount()),
            (std::vector<std::string>{
                "1 record repeats the id of an earlier one and gets none: record 3",
                "the table has 5 rows, fewer than the records: 2 elements from record 6 on "
                "carry no attributes"}));
}

TEST(AttributeMarkup, ARepeatedIdStaysWithItsFirstRow) {
  TableBuilder b;
  b.field("ID", 'C', 4);
  for (const char* id : {"b", "a", "b", "a", "a", "", "c", "", "a"}) b.row({id});
  b.row({"c"}, true);
  b.row({"c"});
  auto t = load(b);
  AttributeOptions options;
  options.idField = "ID";
  std::vector<std::string> warnings;
  std::string why;
  auto fields = resolve(*t->table, options, warnings, why);
  ASSERT_TRUE(fields) << why;
  RepeatedIds repeats(*t->table, *fields);
  // Only a row that repeats an id has an owner, the first row with that id: rows 3, 4 and 8 belong
  // to row 1. The blank ids of rows 5 and 7 do not count as repeats, the deleted row 9 has no
  // owner, and row 10 belongs to row 6.
  const std::optional<std::uint64_t> owners[] = {{}, {}, 0, 1, 1, {}, {}, {}, 1, {}, 6};
  for (std::uint64_t row = 0; row < std::size(owners); ++row) {
    EXPECT_EQ(repeats.ownerOf(row), owners[row]) << "row " << row;
  }
}

TEST(AttributeMarkup, NotesOfRunsMergeInRecordOrder) {
  AttributeNotes first;
  first.repeatedIds = 9;
  first.repeatedIdRecords = {2, 3, 4, 5, 6, 7, 8, 9, 10};
  AttributeNotes second;
  second.repeatedIds = 2;
  second.repeatedIdRecords = {20, 21};
  second.recordsWithoutRow = 3;
  second.firstRecordWithoutRow = 30;
  first.merge(second);
  // The count goes on to 9 + 2 = 11 while the list stops at kListed: record 20 still fits, 21 is
  // dropped, and the text ends in dots.
  EXPECT_EQ(first.repeatedIds, 11u);
  EXPECT_EQ(first.repeatedIdRecords.size(), AttributeNotes::kListed);
  EXPECT_EQ(first.repeatedIdRecords.back(), 20u);
  EXPECT_EQ(first.firstRecordWithoutRow, 30u);
  EXPECT_EQ(first.lines(29)[0],
            "11 records repeat the id of an earlier one and get none: records 2, 3, 4, 5, 6, 7, "
            "8, 9, 10, 20, ...");
}

TEST(AttributeMarkup, FieldsMustExistAndBeReadable) {
  auto t = load(counties());
  // Lets a case set the one option it is about and leave the others at their defaults.
  auto with = [](auto set) {
    AttributeOptions options;
    set(options);
    return options;
  };
  // The reasons are compared whole. A missing field is quoted as the option gave it, while a field
  // of an unread type appears as the table spells it: "memo" is reported as "Memo".
  struct Case {
    AttributeOptions options;
    const char* reason;
  } cases[] = {
      {with([](AttributeOptions& o) { o.idField = "GEOID"; }),
       "-idfield: the table has no field \"GEOID\"; its fields are FIPS, NAME, BIR74, RATE, Memo"},
      {with([](AttributeOptions& o) { o.dataFields = {"NAME", "pop"}; }),
       "-datafields: the table has no field \"pop\"; its fields are FIPS, NAME, BIR74, RATE, Memo"},
      {with([](AttributeOptions& o) { o.titleField = "memo"; }),
       "-titlefield: field \"Memo\" is of type M, which is not read; the fields of types C, N, F, "
       "D and L can be used: FIPS, NAME, BIR74, RATE, Memo"},
      {with([](AttributeOptions& o) { o.classFields = {"RATE", "x"}; }),
       "-classfield: the table has no field \"x\"; its fields are FIPS, NAME, BIR74, RATE, Memo"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    std::string why;
    EXPECT_FALSE(resolve(*t->table, c.options, warnings, why));
    EXPECT_EQ(why, c.reason);
  }
}

TEST(AttributeMarkup, EveryFieldLeavesOutUnreadTypesAndKeepsNamesApart) {
  TableBuilder b;
  b.field("A B", 'C', 3).field("a_b", 'C', 3).field("NOTE", 'M', 10).field("OK", 'L', 1);
  b.row({"x", "y", "", "T"});
  auto t = load(b);
  AttributeOptions options;
  // The star takes in the readable fields, OK among them, so naming "ok" after it adds no second
  // data-ok and three fields result.
  options.dataFields = {"*", "ok"};
  std::vector<std::string> warnings;
  std::string why;
  auto fields = resolve(*t->table, options, warnings, why);
  ASSERT_TRUE(fields) << why;
  ASSERT_EQ(fields->data.size(), 3u);
  EXPECT_EQ(fields->data[0].attribute, "data-a_b");
  // "A B" and "a_b" both turn into data-a_b. The later field gets a number, as an element cannot
  // carry the same attribute twice.
  EXPECT_EQ(fields->data[1].attribute, "data-a_b_2");
  EXPECT_EQ(fields->data[2].attribute, "data-ok");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "-datafields=*: fields of types that are not read are left out: NOTE (M)",
                          "field a_b is written as data-a_b_2, as data-a_b is taken"}));
  // No id field is set, so there are no repeats to look up.
  RepeatedIds none;
  ElementAttributes element(*t->table, *fields, none);
  AttributeNotes notes;
  element.start(0, 1, notes);
  EXPECT_EQ(element.startTagText(), " data-a_b='x' data-a_b_2='y' data-ok='true'");
}

}  // namespace
}  // namespace quillmap
