// The attribute options through the whole conversion on bytes: one element
// for every drawable record, the table's markup on it, and the table's
// faults as warnings or a failure with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "diag/Diagnostics.h"
#include "support/ConvertBytes.h"
#include "support/ShapefileBuilder.h"
#include "support/TableBuilder.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

using testing::ShapefileBuilder;
using testing::TableBuilder;

using Result = testing::Converted;

// Runs one conversion on byte vectors. codePage is the text of the table's code page file; nullopt
// means there is none, so text that is not UTF-8 has its encoding guessed. A test that leaves out
// map and theme gets both at their defaults.
Result convert(const std::vector<std::uint8_t>& shp, const std::vector<std::uint8_t>& dbf,
               const AttributeOptions& attributes,
               std::optional<std::string_view> codePage = std::nullopt,
               const MapRequest& map = {}, const ThemeOptions& theme = {}) {
  ConversionRequest request = testing::requestFor();
  request.layer().attributes = attributes;
  request.map = map;
  request.layer().theme = theme;
  ConversionInputs inputs = testing::inputsOf(shp, dbf);
  inputs.layer().tableCodePage = codePage;
  return testing::convertInputs(inputs, request);
}

// The elements of the style group, one line each.
std::vector<std::string> elements(const std::string& document) {
  // Starts on the line after the one that opens the style group and stops at the document's last
  // closing g tag. A multipoint's own closing tag comes earlier and so counts as a line. Lines end
  // in CRLF, hence the steps of 2.
  std::vector<std::string> lines;
  std::size_t at = document.find("<g style=");
  at = document.find("\r\n", at) + 2;
  const std::size_t end = document.rfind("</g>");
  while (at < end) {
    std::size_t next = document.find("\r\n", at);
    lines.push_back(document.substr(at, next - at));
    at = next + 2;
  }
  return lines;
}

// Five records, one of which draws nothing. With the box of 0 to 1000 the output shows one unit to
// a pixel and y turned over: (10, 20) is drawn at 10, 980. Both ends of the last line, 300.1 and
// 300.2, fall on pixel 300, 699.
ShapefileBuilder mixedRecords() {
  ShapefileBuilder b;
  b.box(0, 0, 1000, 1000);
  b.point(10, 20);
  b.nullRecord();
  b.multiPoint({{100, 100}, {200, 200}});
  b.poly(5, {{{0, 0}, {0, 500}, {500, 500}, {0, 0}}});
  b.poly(3, {{{300.1, 300.1}, {300.2, 300.2}}});  // within one pixel
  return b;
}

// One row for each record of mixedRecords(), the null one too, since rows and records pair up by
// number. ID is the length of the name, so point and multi share 5, and null and tiny share 4.
TableBuilder mixedTable() {
  TableBuilder t;
  t.field("ID", 'N', 5).field("NAME", 'C', 12);
  for (const char* name : {"point", "null", "multi", "square", "tiny"}) {
    t.row({std::to_string(std::string(name).size()), name});
  }
  return t;
}

TEST(AttributeConversion, EveryDrawableRecordGivesOneElementWithItsRow) {
  AttributeOptions options;
  options.titleField = "name";
  options.dataFields = {"*"};
  Result r = convert(mixedRecords().bytes(), mixedTable().bytes(), options);
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = elements(r.document);
  // Four drawable records make seven lines, because the multipoint takes four: its group's opening
  // and closing tags and two circles. The null record leaves no line but uses up its row, so
  // lines[1] carries multi, from row 3.
  ASSERT_EQ(lines.size(), 7u) << r.document;
  EXPECT_EQ(lines[0],
            "<circle data-id='5' data-name='point' cx='10' cy='980' r='1'><title>point</title>"
            "</circle>");
  EXPECT_EQ(lines[1], "<g data-id='5' data-name='multi'><title>multi</title>");
  EXPECT_EQ(lines[2], "<circle cx='100' cy='900' r='1'/>");
  EXPECT_EQ(lines[3], "<circle cx='200' cy='800' r='1'/>");
  EXPECT_EQ(lines[4], "</g>");
  EXPECT_EQ(lines[5].substr(0, 41), "<path data-id='6' data-name='square' d='M");
  EXPECT_EQ(lines[5].substr(lines[5].size() - 31), "z'><title>square</title></path>");
  // The record within one pixel is drawn too, so the n-th element is the
  // n-th drawable record.
  EXPECT_EQ(lines[6], "<path data-id='4' data-name='tiny' d='M300 699l0 0 '><title>tiny</title></path>");
}

// Through the map's geometry (here a finer grid and a zoom box) a record
// keeps its one element however small, but one outside the box has none.
TEST(AttributeConversion, TheMapsGeometryKeepsTheMarkup) {
  AttributeOptions options;
  options.titleField = "name";
  MapRequest map;
  map.precision = 1;
  Result r = convert(mixedRecords().bytes(), mixedTable().bytes(), options, std::nullopt, map);
  ASSERT_TRUE(r.ok) << r.err;
  std::vector<std::string> lines = elements(r.document);
  ASSERT_EQ(lines.size(), 7u) << r.document;
  EXPECT_EQ(lines[0], "<circle cx='10' cy='980' r='1'><title>point</title></circle>");
  EXPECT_EQ(lines[1], "<g><title>multi</title>");
  EXPECT_EQ(lines[4], "</g>");
  EXPECT_EQ(lines[6].substr(0, 9), "<path d='");
  EXPECT_TRUE(lines[6].ends_with("'><title>tiny</title></path>")) << lines[6];

  // The point at (10, 20) lies outside this box and loses its element. The record named square
  // runs from 0 to 500, so part of it reaches in past 250 and it stays, as does tiny near 300.
  map.bbox = Box{250, 250, 1000, 1000};
  Result zoomed = convert(mixedRecords().bytes(), mixedTable().bytes(), options, std::nullopt, map);
  ASSERT_TRUE(zoomed.ok) << zoomed.err;
  const std::string& document = zoomed.document;
  EXPECT_EQ(document.find("<title>point</title>"), std::string::npos);
  EXPECT_NE(document.find("<title>tiny</title>"), std::string::npos);
  EXPECT_NE(document.find("<title>square</title>"), std::string::npos);
}

// A thematic style adds its class token and colours to the same start tag,
// after the table's classes: an element never has two class attributes.
TEST(AttributeConversion, AThemeJoinsTheMarkup) {
  AttributeOptions options;
  options.classFields = {"name"};
  ThemeOptions theme;
  theme.fillBy = "name";
  theme.strokeField = "name";
  TableBuilder colours;
  colours.field("NAME", 'C', 8);
  // The empty name belongs to the null record and takes no class number, so blue is fill-1 right
  // after red's fill-0. strokeField uses the same cells directly as colours.
  for (const char* name : {"red", "", "blue", "green", "navy"}) colours.row({name});
  Result r = convert(mixedRecords().bytes(), colours.bytes(), options, std::nullopt, {}, theme);
  ASSERT_TRUE(r.ok) << r.err;
  std::vector<std::string> lines = elements(r.document);
  ASSERT_EQ(lines.size(), 7u) << r.document;
  EXPECT_EQ(lines[0], "<circle class='name-red fill-0' stroke='red' cx='10' cy='980' r='1'/>");
  EXPECT_EQ(lines[1], "<g class='name-blue fill-1' stroke='blue'>");
  EXPECT_EQ(lines[5].substr(0, 50), "<path class='name-green fill-2' stroke='green' d='");
  EXPECT_EQ(lines[6], "<path class='name-navy' stroke='navy' d='M300 699l0 0 '/>")
      << "lines take no fill class";
}

TEST(AttributeConversion, WithoutTheOptionsTheTableIsNotRead) {
  const auto shp = mixedRecords().bytes();
  // Seven bytes are too few for the 32-byte header, so reading this table would make the
  // conversion fail; success shows that it was left alone.
  const std::vector<std::uint8_t> garbage(7, 0xFF);
  Result plain = convert(shp, {}, AttributeOptions{});
  Result withGarbage = convert(shp, garbage, AttributeOptions{});
  ASSERT_TRUE(plain.ok);
  ASSERT_TRUE(withGarbage.ok);
  EXPECT_EQ(plain.document, withGarbage.document);
  // The four lines are the point, the multipoint's two circles, which have no group when there is
  // no markup to carry, and the square.
  EXPECT_EQ(elements(plain.document).size(), 4u) << "the record within one pixel is left out";
}

TEST(AttributeConversion, TheTablesFaultsAreWarningsOrAFailureWithTheReason) {
  const auto shp = mixedRecords().bytes();
  AttributeOptions ids;
  ids.idField = "Id";
  ids.idPrefix = "r";

  // Fewer rows than records, and ids that repeat: one summed line each.
  TableBuilder few;
  // Row 2 is blank and belongs to the null record. Row 3 repeats id 1, so the multipoint gets
  // none. Records 4 and 5 have no row, and are the 2 elements the second warning counts.
  few.field("ID", 'N', 5).row({"1"}).row({""}).row({"1"});
  Result r = convert(shp, few.bytes(), ids);
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(r.err,
            "quillmap: warning: 'in.dbf': 1 record repeats the id of an earlier one and gets "
            "none: record 3\n"
            "quillmap: warning: 'in.dbf': the table has 3 rows, fewer than the records: 2 "
            "elements from record 4 on carry no attributes\n");
  std::vector<std::string> lines = elements(r.document);
  EXPECT_EQ(lines[0].substr(0, 21), "<circle id='r1' cx='1");
  EXPECT_EQ(lines[1], "<g>") << "a repeated id is left out";

  // Each of these stops the conversion. The 188 bytes in the last message are the 32-byte header,
  // 2 field descriptors of 32, an end mark, 5 rows of 1 + 5 + 12 = 18 and a final byte: 32 + 64 +
  // 1 + 90 + 1.
  struct Case {
    std::vector<std::uint8_t> table;
    AttributeOptions options;
    const char* error;
  } failures[] = {
      {mixedTable().bytes(), [] {
         AttributeOptions o;
         o.classFields = {"kind"};
         return o;
       }(),
       "quillmap: 'in.dbf': -classfield: the table has no field \"kind\"; its fields are ID, "
       "NAME\n"},
      {{}, ids, "quillmap: 'in.dbf': the table has 0 bytes, fewer than its 32-byte header\n"},
      {mixedTable().headerLength(4000).bytes(), ids,
       "quillmap: 'in.dbf': the table's header of 4000 bytes runs past the end of the file at "
       "byte 188\n"},
  };
  for (const Case& c : failures) {
    Result f = convert(shp, c.table, c.options);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.err, c.error);
  }
  // The table's text is plain ASCII, yet an encoding name the program does not know is a failure,
  // not a reason to guess.
  AttributeOptions badEncoding = ids;
  badEncoding.encoding = "EBCDIC";
  Result e = convert(shp, mixedTable().bytes(), badEncoding);
  EXPECT_FALSE(e.ok);
  EXPECT_EQ(e.err,
            "quillmap: 'in.dbf': the encoding \"EBCDIC\" is not one this program converts\n");
}

TEST(AttributeConversion, TheCodePageFileChoosesTheEncoding) {
  // Byte E3 followed by the letter o is not valid UTF-8, but ISO 8859-1 and CP1252 both read it as
  // U+00E3, which is C3 A3 in UTF-8. So the two runs agree on the text and differ in the warning,
  // given just when the encoding had to be guessed.
  TableBuilder t;
  t.field("NAME", 'C', 8).row({"S\xE3o"});
  AttributeOptions options;
  options.dataFields = {"name"};
  ShapefileBuilder one;
  one.point(1, 1);
  Result latin = convert(one.bytes(), t.bytes(), options, "8859-1\r\n");
  EXPECT_NE(latin.document.find("data-name='S\xC3\xA3o'"), std::string::npos) << latin.document;
  EXPECT_EQ(latin.err, "");
  Result guessed = convert(one.bytes(), t.bytes(), options);
  EXPECT_NE(guessed.document.find("data-name='S\xC3\xA3o'"), std::string::npos);
  EXPECT_EQ(guessed.err,
            "quillmap: warning: 'in.dbf': the table's text is not UTF-8 and no encoding is "
            "given; it is read as CP1252\n");
}

// Every prefix of a real table and bytes changed in it: a warning or a
// clear failure, and a closed document whenever the conversion succeeds.
TEST(AttributeConversion, DamagedRealTablesFailCleanly) {
  const std::string dir = std::string(QUILLMAP_TEST_DATA) + "/real/sf_nc/";
  const std::string shpText = testing::readFile(dir + "sf_nc.shp");
  const std::string dbfText = testing::readFile(dir + "sf_nc.dbf");
  const std::vector<std::uint8_t> shp(shpText.begin(), shpText.end());
  const std::vector<std::uint8_t> dbf(dbfText.begin(), dbfText.end());
  AttributeOptions options;
  options.idField = "FIPS";
  options.dataFields = {"*"};
  options.titleField = "NAME";
  options.classFields = {"SID74"};
  // A failure has to name the table, since the shapes are whole. A success has to close the
  // document and keep all 100 elements: damage to the table may cost attributes, but not shapes.
  auto check = [&](const std::vector<std::uint8_t>& table) {
    Result r = convert(shp, table, options);
    if (!r.ok) {
      EXPECT_EQ(r.err.rfind("quillmap: 'in.dbf': ", 0), 0u) << r.err;
      return;
    }
    EXPECT_EQ(r.document.substr(r.document.size() - 10), "</g></svg>");
    EXPECT_EQ(elements(r.document).size(), 100u);
  };
  // Cuts the table at each length up to 600, then in steps of 97. The full length is not reached,
  // so each table tried here is incomplete.
  for (std::size_t n = 0; n < dbf.size(); n += n < 600 ? 1 : 97) {
    check(std::vector<std::uint8_t>(dbf.begin(), dbf.begin() + static_cast<long>(n)));
  }
  for (std::size_t at = 0; at < 600; ++at) {
    // A fresh copy each time keeps the damage to one byte, and XOR with a nonzero value changes
    // that byte whatever it held. The loop relies on the table having at least 600 bytes.
    auto changed = dbf;
    changed[at] = static_cast<std::uint8_t>(changed[at] ^ 0xA5);
    check(changed);
  }
}

}  // namespace
}  // namespace quillmap
