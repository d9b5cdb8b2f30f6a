#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/OptionTable.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace quillmap {
namespace {

std::optional<std::string> valueOf(const OptionTable& table, const char* key) {
  const std::string* value = table.lookup(key);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

OptionTable parsed(const std::vector<const char*>& arguments) {
  std::vector<const char*> argv{"quillmap"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  OptionTable table;
  table.parse(static_cast<int>(argv.size()), argv.data());
  return table;
}

struct StoredCase {
  const char* argument;
  const char* name;
  std::optional<std::string> value;
};

// One argument in, one entry out: the prefix rule, the first "=" and the
// difference between no value and an empty one.
TEST(OptionTable, StoresEachArgumentAsNameAndValue) {
  const StoredCase cases[] = {
      {"-shp=a.shp", "shp", "a.shp"},
      {"/shp=a.shp", "shp", "a.shp"},
      {"shp=a.shp", "shp", "a.shp"},
      {"--shp=a.shp", "shp", "a.shp"},  // two dashes work like one
      {"---shp=a.shp", "-shp", "a.shp"},  // but no more
      {"--", "", std::nullopt},
      {"//shp=a.shp", "/shp", "a.shp"},  // one slash only
      {"-/shp=a.shp", "/shp", "a.shp"},
      {"/-shp=a.shp", "-shp", "a.shp"},
      {"-uom", "uom", std::nullopt},
      {"-svg=", "svg", ""},
      {"-a=b=c", "a", "b=c"},
      {"-=x", "", "x"},
      {"=x", "", "x"},
      {"-", "", std::nullopt},
      {"", "", std::nullopt},
      {"-Shp=C:\\Maps Old\\Roads", "Shp", "C:\\Maps Old\\Roads"},  // copied as typed
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.argument);
    OptionTable table = parsed({c.argument});
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(table.entry(0).name, c.name);
    EXPECT_EQ(table.entry(0).value, c.value);
    EXPECT_EQ(table.entry(0).path, c.value);
  }
}

// The value is the argument's text as UTF-8; the path keeps the bytes the
// system passed, by which files are opened.
TEST(OptionTable, ValueAsTextPathAsPassed) {
#ifdef _WIN32
  // Arguments come in the ANSI code page.
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
  const std::string value = "\xE9t\xE9";
#else
  const std::string value = "\xC3\xA9t\xC3\xA9";
#endif
  OptionTable table = parsed({("-fillcolor=" + value).c_str()});
  ASSERT_NE(table.lookup("fillcolor"), nullptr);
  EXPECT_EQ(*table.lookup("fillcolor"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(*table.lookupPath("FillColor"), value);
}

TEST(OptionTable, LookupAndContains) {
  OptionTable table = parsed({"---shp=a.shp", "-uom", "-svg=", "/WIDTH=800", "-=x", "x=1"});

  EXPECT_FALSE(table.lookup("shp"));  // stored as "-shp"
  EXPECT_FALSE(table.contains("shp"));
  EXPECT_EQ(valueOf(table, "-shp"), "a.shp");

  EXPECT_FALSE(table.lookup("uom"));  // given without a value...
  EXPECT_TRUE(table.contains("uom"));  // ...but given

  EXPECT_EQ(valueOf(table, "svg"), "");  // empty, and present

  EXPECT_EQ(valueOf(table, "width"), "800");  // letter case does not count
  EXPECT_EQ(valueOf(table, "Width"), "800");
  EXPECT_EQ(valueOf(table, "WIDTH"), "800");
  EXPECT_EQ(valueOf(table, ""), "x");
  EXPECT_EQ(valueOf(table, "X"), "1");

  // Names are equal only when they end together.
  EXPECT_FALSE(table.contains("widt"));
  EXPECT_FALSE(table.contains("widths"));
  EXPECT_FALSE(table.contains("sv"));
  EXPECT_FALSE(table.contains("height"));
}

TEST(OptionTable, OnlyAsciiLettersFoldCase) {
  OptionTable table = parsed({"-\xC3\xA9=1", "-[=2", "-@=3"});
  EXPECT_EQ(valueOf(table, "\xC3\xA9"), "1");
  EXPECT_FALSE(table.contains("\xC3\x89"));  // upper-case E acute is another name
  EXPECT_FALSE(table.contains("{"));         // '[' + 32, no case partner
  EXPECT_FALSE(table.contains("`"));         // '@' + 32
  EXPECT_EQ(valueOf(table, "["), "2");
}

TEST(OptionTable, FirstOfTwoEntriesWins) {
  OptionTable table = parsed({"-shp", "-shp=a.shp", "-svg=b", "-SVG=c"});
  EXPECT_FALSE(table.lookup("shp"));  // the first has no value
  EXPECT_TRUE(table.contains("shp"));
  EXPECT_EQ(valueOf(table, "svg"), "b");
  EXPECT_EQ(table.count(), 4);  // the later ones are kept, never seen
}

TEST(OptionTable, GrowsByFourAndKeepsArgumentOrder) {
  OptionTable table;
  EXPECT_EQ(table.capacity(), 0);
  const int expectedCapacity[] = {4, 4, 4, 4, 8, 8, 8, 8, 12};
  const char* arguments[] = {"-a=0", "-b=1", "-c=2", "-d=3", "-e=4", "-f=5", "-g=6", "-h=7", "-i=8"};
  for (int i = 0; i < 9; ++i) {
    const char* equals = arguments[i] + 2;
    EXPECT_TRUE(table.add(arguments[i], equals + 1));
    EXPECT_EQ(table.count(), i + 1);
    EXPECT_EQ(table.capacity(), expectedCapacity[i]);
  }
  // Entries moved by each growth keep their text and order.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(table.entry(i).name, std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(table.entry(i).value, std::to_string(i));
  }

  OptionTable fromArguments = parsed({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  EXPECT_EQ(fromArguments.capacity(), 12);
  EXPECT_EQ(fromArguments.count(), 9);
}

TEST(OptionTable, EmptyTableAnswersAbsent) {
  OptionTable table = parsed({});
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.capacity(), 0);
  for (const char* key : {"shp", "svg", "", "h", "?"}) {
    EXPECT_FALSE(table.lookup(key)) << key;
    EXPECT_FALSE(table.contains(key)) << key;
  }
}

TEST(OptionTable, AbsentArgumentIsRefused) {
  OptionTable table;
  EXPECT_FALSE(table.add(nullptr, nullptr));
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.capacity(), 0);

  // A null in the vector is skipped; the arguments around it are stored.
  const char* argv[] = {"quillmap", "-a=1", nullptr, "-b=2"};
  table.parse(4, argv);
  ASSERT_EQ(table.count(), 2);
  EXPECT_EQ(valueOf(table, "b"), "2");
}

}  // namespace
}  // namespace quillmap
