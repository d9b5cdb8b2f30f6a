#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/Failure.h"
#include "shapefile/CsvTable.h"

namespace quillmap {
namespace {

// Every row as "a|b|~" (~ for null), rows joined by "/"; the warnings after
// " !" and the reason of a Failure after "failure: ".
std::string readBack(const std::string& text, unsigned threads = 1) {
  std::vector<std::string> warnings;
  try {
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const CsvTable table = CsvTable::read(bytes, warnings, threads);
    std::string out;
    for (std::size_t c = 0; c < table.columns().size(); ++c) out += (c ? "|" : "") + table.columns()[c];
    for (std::size_t r = 0; r < table.rowCount(); ++r) {
      out += "/";
      for (std::size_t c = 0; c < table.columns().size(); ++c) {
        const auto v = table.value(r, c);
        out += (c ? "|" : "") + (v ? std::string(*v) : std::string("~"));
      }
    }
    for (const std::string& w : warnings) out += " !" + w;
    return out;
  } catch (const Failure& failure) {
    return std::string("failure: ") + failure.what();
  }
}

TEST(CsvTable, ReadsAsRfc4180) {
  const struct {
    std::string text;
    std::string rows;
  } cases[] = {
      {"FIPS,value\n37001,1.5\n37003,2\n", "FIPS|value/37001|1.5/37003|2"},
      {"FIPS,value\r\n01001,7\r\n", "FIPS|value/01001|7"},  // CR LF; leading zeros kept
      {"a,b\n1,2", "a|b/1|2"},                             // no line end at the end
      {"\xEF\xBB\xBF" "a,b\n1,2\n", "a|b/1|2"},            // a byte order mark
      {"a;b\n1,5;2\n", "a|b/1,5|2"},                       // the header decides: semicolons
      {"a\tb\n1,5\t2\n", "a|b/1,5|2"},                      // ... tabs
      {"name,note\n\"Smith, J\",\"said \"\"hi\"\"\"\n", "name|note/Smith, J|said \"hi\""},
      {"name,note\n\"two\nlines\",x\n", "name|note/two\nlines|x"},
      {"a,b\n,2\n 1 , \n", "a|b/~|2/1|~"},                 // empty and blank values are null
      {"a,b\n1\n1,2,3\n", "a|b/1|~/1|2 !2 rows have another number of values than the header's 2 (lines 2, 3); missing values are null, extra ones left out"},
      {"a,b\n\n1,2\n\n", "a|b/1|2"},                       // blank lines are no rows
      {"a,b\n", "a|b"},                                    // only a header
      {"name\ncaf\xE9\n", "name/caf\xC3\xA9 !the file is not valid UTF-8; it is read as CP1252"},
      {"name\n\xE2\x82\xAC\n", "name/\xE2\x82\xAC"},       // UTF-8 stays as it is
      {"a,b\n\"x\"y,2\n", "a|b/xy|2"},                     // after a closing quote, kept
  };
  for (const auto& c : cases) EXPECT_EQ(readBack(c.text), c.rows) << c.text;
}

TEST(CsvTable, HostileFilesEndInAReason) {
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"a,b\n\"open,2\n3,4\n", "failure: the quote that begins a value on line 2 is never closed"},
      {std::string("a,b\n1,\0\n", 8), "failure: line 2 holds a NUL byte"},
      {"", "failure: the file has no header line"},
      {"\n\n\n", "failure: the file has no header line"},
      {std::string(5000, ',') + "\n", "failure: the header names more than 4096 columns"},
  };
  for (const auto& c : cases) EXPECT_EQ(readBack(c.text), c.reason);
  // A million columns and a 1 MB line end in the same reason, read once.
  EXPECT_EQ(readBack(std::string(1000000, ',')), "failure: the header names more than 4096 columns");
  const std::string longLine = "a\n" + std::string(1 << 20, 'x') + "\n";
  EXPECT_EQ(readBack(longLine).size(), 2 + (1u << 20));
}

TEST(CsvTable, FindsColumnsInAnyCase) {
  std::vector<std::string> warnings;
  const std::string text = "FIPS,Births\n1,2\n";
  const CsvTable table = CsvTable::read(Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), warnings);
  EXPECT_EQ(table.findColumn("births"), 1u);
  EXPECT_EQ(table.findColumn("fips"), 0u);
  EXPECT_FALSE(table.findColumn("NAME"));
}

// Files of a few megabytes are read in chunks on threads, cut where the
// quotes before a line feed say a row starts: the rows, their pooled
// values, the lines the warnings and failures name must be those of the
// reading on one thread, whatever the quotes do across the cuts.
TEST(CsvTable, ChunksOnThreadsReadAsOnOne) {
  const struct {
    const char* name;
    std::string row;  // repeated to past 3 MB after the header
    std::string tail;
  } cases[] = {
      {"line breaks and delimiters in quotes", "1,\"a\nb,c\",\"say \"\"hi\"\"\"\r\n", ""},
      {"quotes that span most of a chunk", "2,\"" + std::string(3000, 'x') + "\n\n" + std::string(3000, 'y') + "\",z\n", ""},
      // A quote inside an unquoted value counts as no quote: the parity
      // of the count is wrong from there on.
      {"a quote in an unquoted value", "3,5\" pipe,x\n", ""},
      {"rows of other lengths", "4,a\n5\n6,b,c\n", ""},
      {"CP1252", "7,caf\xE9,\"x\"\"y\"\n", ""},
      {"an unterminated quote at the end", "8,a,b\n", "9,\"open\n"},
      {"a NUL byte deep in", "10,a,b\n", std::string("11,a\0b,c\n", 9)},
  };
  for (const auto& c : cases) {
    std::string text = "id,v,w\n";
    while (text.size() < (3u << 20)) text += c.row;
    text += c.tail;
    const std::string one = readBack(text, 1);
    EXPECT_EQ(readBack(text, 8), one) << c.name;
    EXPECT_EQ(readBack(text, 3), one) << c.name;
  }
}

}  // namespace
}  // namespace quillmap
