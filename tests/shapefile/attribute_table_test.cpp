/*
 * Builds small dBASE tables in memory, some of them damaged, and checks what AttributeTable reads
 * from them or which Failure it gives. TableBuilder makes the bytes, tryRead turns a Failure into
 * text, and readTable and failure build on it for the tables that must read and those that must
 * not. Values then come out through value, which keeps a missing value apart from a text. The
 * encoding tests first check how a code page is chosen, then how setEncoding changes the decoded
 * names and values. A last test reads real tables from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "diag/Failure.h"
#include "shapefile/AttributeTable.h"
#include "support/TableBuilder.h"

namespace quillmap {
namespace {

using testing::TableBuilder;

// The table, or none with the Failure's reason in `why`.
std::optional<AttributeTable> tryRead(const std::vector<std::uint8_t>& bytes, std::string& why) {
  // Only a Failure counts as a refusal to read; another exception leaves this function and fails
  // the test that called it.
  try {
    // The table points into `bytes` instead of copying them, so the vector has to outlive the
    // reading of values.
    return AttributeTable::read(Bytes(bytes.data(), bytes.size()));
  } catch (const Failure& failure) {
    why = failure.what();
    return std::nullopt;
  }
}

// ASSERT cannot be used in a function that returns a value, so after reporting the reason this
// aborts the whole test program rather than move from an empty optional.
AttributeTable readTable(const std::vector<std::uint8_t>& bytes) {
  std::string why;
  auto table = tryRead(bytes, why);
  EXPECT_TRUE(table.has_value()) << why;
  if (!table) std::abort();
  return std::move(*table);
}

// If the table reads after all, the returned reason is empty, so a comparison with the expected
// text fails as well.
std::string failure(const std::vector<std::uint8_t>& bytes) {
  std::string why;
  auto table = tryRead(bytes, why);
  EXPECT_FALSE(table.has_value());
  return why;
}

std::optional<std::string> value(const AttributeTable& table, std::uint64_t row,
                                 std::size_t field) {
  std::string out;
  if (!table.appendValue(out, row, field)) return std::nullopt;
  return out;
}

// The six widths add up to 65, and the deletion flag makes a row 66 bytes. The header takes 32
// bytes, six descriptors of 32 and a terminator, 225 in all. The rows hold plain values, padded
// and blank ones, a deleted row (the `true`), and a negative number, an exponent and a lower-case
// logical.
TableBuilder counties() {
  TableBuilder b;
  b.field("NAME", 'C', 12).field("BIR74", 'N', 24, 15).field("RATE", 'F', 10, 3)
      .field("SEEN", 'D', 8).field("OK", 'L', 1).field("NOTE", 'M', 10);
  b.row({"Ashe", "1091.000000000000000", "0.114", "19740101", "T", "0000000001"});
  b.row({"  Alleghany ", "487.000000000000000", "", "", "?", ""});
  b.row({"Surry", "3188", "**********", "00000000", "F", ""}, true);
  b.row({"", "-5", "1e3", "19991231", "n", ""});
  return b;
}

TEST(AttributeTable, ReadsFieldsAndNormalisedValuesInPlace) {
  auto bytes = counties().bytes();
  AttributeTable table = readTable(bytes);
  ASSERT_EQ(table.fields().size(), 6u);
  EXPECT_EQ(table.fields()[1].name, "BIR74");
  EXPECT_EQ(table.fields()[1].type, FieldType::Number);
  EXPECT_EQ(table.fields()[2].type, FieldType::Number);
  EXPECT_EQ(table.fields()[5].type, FieldType::Unread);
  // Offsets count from the start of the row: one byte for the deletion flag, then the 12 of NAME.
  EXPECT_EQ(table.fields()[1].offset, 13u);
  EXPECT_EQ(table.rowCount(), 4u);
  EXPECT_TRUE(table.warnings().empty());
  EXPECT_EQ(table.findField("bir74"), std::optional<std::size_t>(1));
  EXPECT_EQ(table.findField("Name"), std::optional<std::size_t>(0));
  EXPECT_EQ(table.findField("BIR79"), std::nullopt);
  EXPECT_EQ(table.fieldList(), "NAME, BIR74, RATE, SEEN, OK, NOTE");

  // The raw value is a view into the table's bytes, not a copy.
  Bytes raw = table.rawValue(0, 0);
  // Seven blocks of 32 bytes and the terminator make the header; the last 1 steps over the first
  // row's deletion flag.
  EXPECT_EQ(raw.data(), bytes.data() + 32 * 7 + 1 + 1);

  using V = std::optional<std::string>;
  EXPECT_EQ(value(table, 0, 0), V("Ashe"));
  EXPECT_EQ(value(table, 0, 1), V("1091"));
  EXPECT_EQ(value(table, 0, 2), V("0.114"));
  EXPECT_EQ(value(table, 0, 3), V("1974-01-01"));
  EXPECT_EQ(value(table, 0, 4), V("true"));
  EXPECT_EQ(value(table, 0, 5), std::nullopt) << "memo fields are not read";
  EXPECT_EQ(value(table, 1, 0), V("Alleghany"));
  // A blank number, a blank date and the logical "?" are all missing values, not zero, an empty
  // text or false.
  EXPECT_EQ(value(table, 1, 2), std::nullopt);
  EXPECT_EQ(value(table, 1, 3), std::nullopt);
  EXPECT_EQ(value(table, 1, 4), std::nullopt);
  EXPECT_TRUE(table.isDeleted(2));
  EXPECT_EQ(value(table, 2, 0), std::nullopt) << "a deleted row has no values";
  EXPECT_EQ(value(table, 3, 0), std::nullopt);
  EXPECT_EQ(value(table, 3, 2), V("1000"));
  EXPECT_EQ(value(table, 3, 4), V("false"));
  EXPECT_EQ(value(table, 4, 0), std::nullopt) << "past the last row";
  // A row index past the end answers as deleted rather than failing.
  EXPECT_TRUE(table.isDeleted(4));

  EXPECT_EQ(table.number(0, 1), std::optional<double>(1091));
  EXPECT_EQ(table.number(3, 1), std::optional<double>(-5));
  EXPECT_EQ(table.number(1, 2), std::nullopt);
  EXPECT_EQ(table.number(0, 0), std::nullopt) << "text is not a number";
}

TEST(AttributeTable, TablesWithoutFieldsOrTerminator) {
  // As PostGIS writes a table of no fields: a 33-byte header whose last
  // byte is not the terminator, and one-byte rows (the deletion flag).
  auto empty = TableBuilder().headerLength(33).rowLength(1).statedRows(0).noTerminator().bytes();
  empty.push_back(0x0A);
  AttributeTable table = readTable(empty);
  EXPECT_TRUE(table.fields().empty());
  EXPECT_EQ(table.fieldList(), "no fields");

  auto flagsOnly = TableBuilder().row({}).row({}).bytes();
  AttributeTable rows = readTable(flagsOnly);
  EXPECT_EQ(rows.rowCount(), 2u);
  EXPECT_FALSE(rows.isDeleted(1));

  // Rows of no bytes cannot be rows, whatever count the header states.
  auto zeroLength = TableBuilder().rowLength(0).statedRows(0xFFFFFFFF).bytes();
  EXPECT_EQ(readTable(zeroLength).rowCount(), 0u);

  // Descriptors that fill the header to its end, without a terminator.
  auto full = TableBuilder().field("ID", 'N', 4).noTerminator().row({"7"}).bytes();
  AttributeTable noEnd = readTable(full);
  // Without a terminator the header's length has to end the list; reading on would take the row's
  // bytes for a second descriptor.
  ASSERT_EQ(noEnd.fields().size(), 1u);
  EXPECT_EQ(value(noEnd, 0, 0), std::optional<std::string>("7"));
}

TEST(AttributeTable, RowsCutOffAreCountedAndNeverRead) {
  auto bytes = counties().statedRows(1000).bytes();
  AttributeTable table = readTable(bytes);
  EXPECT_EQ(table.statedRowCount(), 1000u);
  // The count comes from the bytes present, not from the header, so a wrong header costs a warning
  // and the whole rows stay readable.
  EXPECT_EQ(table.rowCount(), 4u);
  ASSERT_EQ(table.warnings().size(), 1u);
  EXPECT_EQ(table.warnings()[0], "the table states 1000 rows but holds 4 whole rows");

  // A last row missing one byte is not a row.
  auto cut = counties().bytes();
  // The file is 490 bytes: 225 of header, 264 of rows and one after them. Taking off two removes
  // that last byte and one byte of row 4.
  cut.resize(cut.size() - 2);
  EXPECT_EQ(readTable(cut).rowCount(), 3u);
}

TEST(AttributeTable, HeadersAndDescriptorsThatDoNotFitFail) {
  // The numbers in the reasons follow from the layout. BIR74 ends at 1 + 12 + 24 = 37, past a row
  // of 30, and ID ends at 1 + 4 = 5. A row length of 0 is thus a failure once there is a field,
  // while a table without fields merely has no rows.
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {std::vector<std::uint8_t>(31, 0), "the table has 31 bytes, fewer than its 32-byte header"},
      {counties().headerLength(31).bytes(), "the table's header length 31 is shorter than its 32-byte header"},
      {counties().headerLength(60000).bytes(), "the table's header of 60000 bytes runs past the end of the file at byte 490"},
      {counties().rowLength(30).bytes(), "field 2 of the table ends at byte 37 of a row of 30 bytes"},
      {TableBuilder().field("ID", 'N', 4).rowLength(0).bytes(), "field 1 of the table ends at byte 5 of a row of 0 bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.bytes), c.reason);
}

// Every prefix and every single-byte change of a small table must read or
// fail cleanly, and every value read must lie inside the bytes; under the
// sanitizers a read past them would stop the test.
TEST(AttributeTable, TruncationAndByteFlipSweep) {
  const auto whole = counties().bytes();
  auto exercise = [](const std::vector<std::uint8_t>& bytes) {
    std::string why;
    auto table = tryRead(bytes, why);
    if (!table) {
      EXPECT_FALSE(why.empty());
      return;
    }
    std::string out;
    // The loop goes one row past the last on purpose, so the refusal of an index out of range is
    // exercised too.
    for (std::uint64_t row = 0; row <= table->rowCount(); ++row) {
      for (std::size_t f = 0; f < table->fields().size(); ++f) {
        Bytes raw = table->rawValue(row, f);
        // An empty view has no bytes to place, and its pointer need not lie in the buffer.
        if (!raw.empty()) {
          EXPECT_GE(raw.data(), bytes.data());
          EXPECT_LE(raw.data() + raw.size(), bytes.data() + bytes.size());
        }
        table->appendValue(out, row, f);
      }
    }
  };
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    // The prefix is copied into a vector of its own, so a read past the cut leaves the allocation
    // instead of landing in the rest of the whole table.
    exercise(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)));
  }
  for (std::size_t at = 0; at < whole.size(); ++at) {
    // These values replace the byte; they are not XORed into it. 0x0D is the descriptor
    // terminator, so it can end the field list early.
    for (int flip : {0x00, 0xFF, 0x0D, 0x80}) {
      auto bytes = whole;
      bytes[at] = static_cast<std::uint8_t>(flip);
      exercise(bytes);
    }
  }
}

std::vector<std::uint8_t> latin(const std::vector<std::string>& names) {
  TableBuilder b;
  b.field("NAME", 'C', 10);
  for (const std::string& name : names) b.row({name});
  return b.bytes();
}

TEST(AttributeTable, EncodingComesFromOptionCpgLanguageDriverOrTheText) {
  // The cases follow the order of precedence: the option beats the .cpg text, which beats the
  // language driver byte, and the text itself is examined last. A .cpg text or driver byte that is
  // not understood adds a warning and the next source decides. The UTF-8 of a .cpg is taken even
  // where the text is not valid UTF-8. In the last case the first row is plain ASCII, so the
  // second has to be looked at to arrive at 1252.
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::optional<std::string_view> option;
    std::optional<std::string_view> cpg;
    std::uint32_t codePage;
    std::size_t warnings;
  } cases[] = {
      {latin({"S\xE3o"}), "cp1252", "UTF-8", 1252, 0},
      {latin({"S\xE3o"}), std::nullopt, "8859-1", 28591, 0},
      {latin({"S\xE3o"}), std::nullopt, "UTF-8", 65001, 0},
      {TableBuilder().field("N", 'C', 4).languageDriver(0x57).bytes(), std::nullopt, std::nullopt,
       28591, 0},
      {TableBuilder().field("N", 'C', 4).languageDriver(0x26).bytes(), std::nullopt, "nonsense",
       866, 1},
      {TableBuilder().field("N", 'C', 4).languageDriver(0x68).row({"x"}).bytes(), std::nullopt,
       std::nullopt, 65001, 1},
      {latin({"S\xC3\xA3o"}), std::nullopt, std::nullopt, 65001, 0},
      {latin({"ok", "S\xE3o"}), std::nullopt, std::nullopt, 1252, 1},
  };
  for (const Case& c : cases) {
    AttributeTable table = readTable(c.bytes);
    std::vector<std::string> warnings;
    const TableEncoding encoding = chooseEncoding(table, c.option, c.cpg, warnings);
    EXPECT_EQ(encoding.codePage, c.codePage);
    EXPECT_EQ(warnings.size(), c.warnings) << (warnings.empty() ? "" : warnings[0]);
  }
  AttributeTable table = readTable(latin({"x"}));
  std::vector<std::string> warnings;
  try {
    chooseEncoding(table, "klingon", std::nullopt, warnings);
    // Without this line the test would pass if nothing were thrown. Unlike an unknown .cpg text,
    // an unknown option ends in a Failure.
    ADD_FAILURE() << "an unknown encoding was taken";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "the encoding \"klingon\" is not one this program converts");
  }
}

TEST(AttributeTable, TextAndNamesAreDecodedToUtf8) {
  TableBuilder b;
  b.field("GR\xD6SSE", 'C', 8);
  b.row({"S\xE3o"}).row({"\xC3\xA9t\xE9"});
  auto bytes = b.bytes();
  AttributeTable table = readTable(bytes);
  ASSERT_TRUE(table.setEncoding(1252));
  EXPECT_EQ(table.fields()[0].name, "GR\xC3\x96SSE");
  // The letters g, r, s and e match in either case; the two bytes of the non-ASCII letter are
  // given here exactly as decoded.
  EXPECT_EQ(table.findField("gr\xC3\x96sse"), std::optional<std::size_t>(0));
  EXPECT_EQ(value(table, 0, 0), std::optional<std::string>("S\xC3\xA3o"));
  // The encoding can be changed again because values are decoded from the raw bytes: 0xE3, a
  // letter in 1252, is now a lead byte with no continuation after it.
  ASSERT_TRUE(table.setEncoding(65001));
  EXPECT_EQ(value(table, 0, 0), std::optional<std::string>("S\xEF\xBF\xBDo"))
      << "bytes invalid in UTF-8 become U+FFFD";
  EXPECT_EQ(value(table, 1, 0), std::optional<std::string>("\xC3\xA9t\xEF\xBF\xBD"));
  // A refused code page leaves the earlier one in force.
  EXPECT_FALSE(table.setEncoding(12345));
  EXPECT_EQ(table.codePage(), 65001u);
}

// The double-byte code pages go through the system's converter.
TEST(AttributeTable, DoubleByteTextThroughThePlatform) {
  TableBuilder b;
  b.field("NAME", 'C', 12);
  b.row({"\x93\x8C\x8B\x9E"});        // 東京 in CP932
  b.row({"\xB1\xB1\xBE\xA9"});        // 北京 in CP936
  b.row({"A\x82"});                   // a lead byte cut off by the field's end
  b.row({"\x82\xA0\xFF" "B"});        // a byte CP932 does not define
  auto bytes = b.bytes();
  AttributeTable table = readTable(bytes);
  if (!table.setEncoding(932)) GTEST_SKIP() << "no converter for CP932 on this system";
  EXPECT_EQ(value(table, 0, 0), std::optional<std::string>("\xE6\x9D\xB1\xE4\xBA\xAC"));
  EXPECT_EQ(value(table, 2, 0), std::optional<std::string>("A\xEF\xBF\xBD"));
  // Decoding goes on after the undefined byte: 0x82 0xA0 gives one character, 0xFF gives U+FFFD,
  // and the B is kept.
  EXPECT_EQ(value(table, 3, 0), std::optional<std::string>("\xE3\x81\x82\xEF\xBF\xBD" "B"));
  ASSERT_TRUE(table.setEncoding(936));
  EXPECT_EQ(value(table, 1, 0), std::optional<std::string>("\xE5\x8C\x97\xE4\xBA\xAC"));
}

// The real tables: every one reads, and the row count matches the records.
TEST(AttributeTable, RealTablesRead) {
  const std::filesystem::path root = std::filesystem::path(QUILLMAP_TEST_DATA) / "real";
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    const std::filesystem::path dbf = entry.path() / (entry.path().filename().string() + ".dbf");
    // A folder counts only if it holds a .dbf with the folder's own name.
    if (!std::filesystem::exists(dbf)) continue;
    std::ifstream in(dbf, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    AttributeTable table = readTable(bytes);
    EXPECT_EQ(table.rowCount(), table.statedRowCount()) << dbf;
    std::string out;
    for (std::uint64_t row = 0; row < table.rowCount(); ++row) {
      // The values are not compared with anything; this shows that reading them all does not
      // throw.
      for (std::size_t f = 0; f < table.fields().size(); ++f) table.appendValue(out, row, f);
    }
    ++read;
  }
  // Guards against a data folder with few or no tables, for which the loop would pass without
  // checking much.
  EXPECT_GE(read, 20);
}

}  // namespace
}  // namespace quillmap
