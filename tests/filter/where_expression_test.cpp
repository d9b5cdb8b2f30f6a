/*
 * Runs filter expressions through their three steps: parse() turns the text into an expression,
 * bind() ties its fields to a table and checks the types, and select() marks the rows to keep.
 * Wrong syntax ends in an ExpressionError that knows its position, a wrong field or type in a
 * Failure from bind(), both with status 2. One small table with nulls in each field serves the
 * tests, and rows are compared as short strings such as "1,4".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/WhereExpression.h"
#include "shapefile/AttributeTable.h"
#include "support/TableBuilder.h"

namespace quillmap {
namespace {

using testing::TableBuilder;

// Five rows: each kind of field, and nulls in every one of them.
const std::vector<std::uint8_t>& tableBytes() {
  // Built on the first call and kept until the program ends, so the reference returned stays valid
  // for every test.
  static const std::vector<std::uint8_t> bytes = TableBuilder()
                                                     .field("NAME", 'C', 12)
                                                     .field("POP", 'N', 8)
                                                     .field("RATIO", 'N', 8, 2)
                                                     .field("DAY", 'D', 8)
                                                     .field("OK", 'L', 1)
                                                     .row({"Ashe", "1200", "0.50", "19920131", "T"})
                                                     .row({"O'Hara", "300", "1.25", "20010615", "F"})
                                                     .row({"", "", "", "", "?"})
                                                     .row({"apple_x", "007", "-2.00", "19920131", "Y"})
                                                     .row({"Wake", "5000", "", "", "N"})
                                                     .bytes();
  return bytes;
}

// The rows (1-based) the expression keeps, as "1,4".
std::string kept(const std::string& text) {
  const std::vector<std::uint8_t>& bytes = tableBytes();
  const AttributeTable table = AttributeTable::read(Bytes(bytes.data(), bytes.size()));
  WhereExpression expression = WhereExpression::parse(text);
  // The field names in a parsed expression mean nothing until they are bound, so this comes before
  // select() and uses the same table.
  expression.bind(table);
  const RowSelection selection = expression.select(table, 2);
  std::string rows;
  for (std::size_t row = 0; row < selection.rows.size(); ++row) {
    if (selection.keeps(row)) rows += (rows.empty() ? "" : ",") + std::to_string(row + 1);
  }
  // A "+" marks a selection that also keeps records beyond the table's last row. Such a record has
  // only nulls, which is why IS NULL gives "3+".
  if (selection.keepsPastRows) rows += "+";
  return rows;
}

// A row is kept only when the condition is true, so unknown drops it just as false does. Row 5 has
// no RATIO: "RATIO > 0 OR POP > 1000" is unknown OR true, which is true and keeps it. A backslash
// does not escape in LIKE: '%\_%' asks for a real backslash and misses apple_x, which '%_x' finds
// through the wildcard. Dates stored as 19920131 compare as '1992-01-31', and the logical values Y
// and N count as T and F.
TEST(WhereExpression, SelectsAsOgrSqlDoes) {
  const struct {
    const char* expression;
    const char* rows;
  } cases[] = {
      {"POP > 1000", "1,5"},
      {"POP >= 300 AND POP <= 1200", "1,2"},
      {"pop = 7", "4"},  // any letter case; numbers as numbers
      {"\"Pop\" <> 300", "1,4,5"},
      {"POP != 300", "1,4,5"},
      {"POP < 301", "2,4"},
      {"RATIO = -2", "4"},
      {"RATIO > .4e0", "1,2"},
      {"POP = '300'", "2"},  // a numeric text literal against a number field
      {"NAME = 'O''Hara'", "2"},
      {"NAME > 'B'", "2,4,5"},  // text compares by bytes: lower case after upper
      {"NAME IN ('Ashe', 'Wake', 'none')", "1,5"},
      {"NAME NOT IN ('Ashe', 'Wake')", "2,4"},
      {"POP BETWEEN 300 AND 1200", "1,2"},
      {"POP NOT BETWEEN 300 AND 1200", "4,5"},
      {"NAME LIKE 'a%'", "1,4"},  // LIKE ignores ASCII case
      {"NAME LIKE '_she'", "1"},
      {"NAME LIKE '%\\_%'", ""},
      {"NAME LIKE '%_x'", "4"},
      {"NAME NOT LIKE '%a%'", ""},
      {"NAME IS NULL", "3+"},
      {"POP IS NOT NULL", "1,2,4,5"},
      {"DAY = '1992-01-31'", "1,4"},
      {"DAY > '2000-01-01'", "2"},
      {"OK = 'T'", "1,4"},
      {"OK = 'F'", "2,5"},
      // Three-valued logic: null compares as unknown, NOT unknown is unknown.
      {"NOT (POP > 1000)", "2,4"},
      {"NOT (RATIO > 0)", "4"},
      {"RATIO > 0 OR POP > 1000", "1,2,5"},
      {"NOT (RATIO > 0 AND POP > 1000)", "2,4"},  // row 5: NOT (unknown AND true)
      {"NOT NOT POP > 1000", "1,5"},
      {"(POP > 1000 OR NAME = 'O''Hara') AND NOT RATIO < 0", "1,2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kept(c.expression), c.rows) << c.expression;
  }
}

TEST(WhereExpression, RefusesWhatDoesNotParseWithThePlace) {
  // position counts from 0 while the message counts characters from 1, so position 5 reads
  // "character 6". An error at the end has the text's length as its position, 6 for "POP > ". For
  // an unclosed quote it is the place of the opening quote, not the end where the lack was
  // noticed.
  const struct {
    const char* expression;
    std::size_t position;
    const char* reason;
  } cases[] = {
      {"POP >> 3", 5, "a value is expected at character 6, not '>'"},
      {"POP > ", 6, "a value is expected at its end"},
      {"NAME = 'Ashe", 7, "the text begun at character 8 has no closing '"},
      {"\"NAME = 1", 0, "the field name begun at character 1 has no closing \""},
      {"POP = 3 AND", 11, "a value is expected at its end"},
      {"POP = 3 XOR POP = 4", 8, "an operator or the end is expected at character 9, not 'XOR'"},
      {"POP ~ 3", 4, "'~' at character 5 is not part of an expression"},
      {"POP ! 3", 4, "'!' at character 5 is not an operator; != is"},
      {"(POP = 3", 8, "')' is expected at its end"},
      {"POP", 3, "a comparison is expected at its end"},
      {"POP IN 3", 7, "'(' is expected after IN at character 8, not '3'"},
      {"POP BETWEEN 1 OR 2", 14, "AND is expected in BETWEEN at character 15, not 'OR'"},
      {"NAME LIKE NAME", 10, "a 'pattern' is expected after LIKE at character 11"},
      {"POP = 12abc", 6, "a number at character 7 is not one"},
      {"(POP = 1) = 2", 0, "a value is expected at character 1, not a condition"},
      {"", 0, "a value is expected at its end"},
  };
  for (const auto& c : cases) {
    try {
      WhereExpression::parse(c.expression);
      // ADD_FAILURE() notes the case and goes on, so the remaining expressions are still tried.
      ADD_FAILURE() << c.expression << " parsed";
    } catch (const ExpressionError& error) {
      EXPECT_EQ(error.position(), c.position) << c.expression;
      // The reason is looked for within the message, so the table above can leave out the text
      // around it.
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.expression << ": " << error.what();
      EXPECT_EQ(error.status(), 2);
    }
  }
}

TEST(WhereExpression, CaretSitsUnderThePlace) {
  try {
    WhereExpression::parse("POP >> 3");
    FAIL();
  } catch (const ExpressionError& error) {
    // "quillmap: " is 10 characters before "-where=".
    EXPECT_EQ(whereErrorLines("POP >> 3", error, 10),
              "-where=POP >> 3: a value is expected at character 6, not '>'\n" + std::string(22, ' ') + "^");
  }
}

TEST(WhereExpression, FieldsAreCheckedAgainstTheTable) {
  const std::vector<std::uint8_t>& bytes = tableBytes();
  const AttributeTable table = AttributeTable::read(Bytes(bytes.data(), bytes.size()));
  // A near miss gets one suggestion, a name like no other gets the list of fields. 'many' is
  // refused against a number field because it does not read as a number, while the '300' of the
  // selection test does.
  const struct {
    const char* expression;
    const char* reason;
  } cases[] = {
      {"POPP > 3", "-where=POPP > 3: the table has no field \"POPP\"; did you mean \"POP\"?"},
      {"XYZZY = 1", "the table has no field \"XYZZY\"; its fields are NAME, POP, RATIO, DAY, OK"},
      {"NAME = 5", "the value at character 8 is a number, compared with text; quote the number: '5'"},
      {"POP = 'many'", "the value at character 7 is text, compared with a number"},
      {"NAME = POP", "field \"POP\" at character 8 is a number, compared with text"},
  };
  for (const auto& c : cases) {
    // Parsing stays outside the try: these expressions are well formed, and an error here must
    // fail the test and not pass for one from bind().
    WhereExpression expression = WhereExpression::parse(c.expression);
    try {
      expression.bind(table);
      ADD_FAILURE() << c.expression << " bound";
    } catch (const Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.reason), std::string::npos) << failure.what();
      EXPECT_EQ(failure.status(), 2);
    }
  }
}

TEST(WhereExpression, HostileExpressionsEndInAReason) {
  // 100 KB of NOT is a run, not a recursion; parity decides.
  std::string nots;
  // 25,000 is even, so the run cancels out and rows 1 and 5 stay. One more NOT turns the result
  // round to 2 and 4. Row 3 is missing both times, because its null stays unknown however often it
  // is negated.
  for (int i = 0; i < 25000; ++i) nots += "NOT ";
  EXPECT_EQ(kept(nots + "POP > 1000"), "1,5");
  EXPECT_EQ(kept("NOT " + nots + "POP > 1000"), "2,4");
  // Deep parentheses are refused before the stack is.
  const std::string deep = std::string(100000, '(') + "POP = 1" + std::string(100000, ')');
  try {
    WhereExpression::parse(deep);
    FAIL();
  } catch (const ExpressionError& error) {
    EXPECT_NE(std::string(error.what()).find("nests more than 200 deep"), std::string::npos);
  }
  // A control byte, an unclosed text with bytes that are not UTF-8, a number beyond the range of a
  // double, operators without an operand and parentheses left open: each must end in an
  // ExpressionError and no other exception.
  for (const char* text : {"\x01", "'\xff\xfe", "POP = 1e999999", "NOT", "(((", "IN (1)"}) {
    EXPECT_THROW(WhereExpression::parse(text), ExpressionError) << text;
  }
}

}  // namespace
}  // namespace quillmap
