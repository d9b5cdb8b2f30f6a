/*
 * Builds zip archives in memory, whole or with one fault, and checks that ZipArchive reads the
 * right bytes or throws a Failure that names the reason. ZipBuilder makes the bytes, ZipArchive
 * lists the members and reads them, and findShapefile picks the main file and its siblings from
 * that list. The archive is given a view of the test's vector, which therefore has to outlive it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "diag/Failure.h"
#include "shapefile/ZipArchive.h"
#include "shapefile/ZipShapefile.h"
#include "support/ZipBuilder.h"

namespace quillmap {
namespace {

using testing::ZipBuilder;
using testing::ZipEntry;

// read() returns a view, and `held` owns the bytes behind it when the member had to be inflated.
// The string copies them before `held` goes out of scope.
std::string contents(const ZipArchive& archive, const ZipMember& member) {
  std::unique_ptr<std::uint8_t[]> held;
  Bytes bytes = archive.read(member, held);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The reason reading every member of `bytes` fails with, or "" when all read.
std::string failureOf(const std::vector<std::uint8_t>& bytes) {
  try {
    ZipArchive archive(Bytes(bytes), "t.zip");
    // Members are read as well as listed, so faults that show up while inflating or in the CRC
    // count too.
    for (const ZipMember& member : archive.members()) contents(archive, member);
  } catch (const Failure& failure) {
    // Holds for each failure the tests provoke through here: exit status 1 and a message of a
    // single line.
    EXPECT_EQ(failure.status(), 1);
    EXPECT_EQ(std::string(failure.what()).find('\n'), std::string::npos);
    return failure.what();
  }
  return "";
}

// Predictable text that deflates well: letters a to w in steps of 7, starting "ahovf" and
// repeating after 23.
std::string repeated(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i * 7 % 23);
  return text;
}

TEST(ZipArchive, ReadsStoredAndDeflatedMembersInBothForms) {
  // Well past deflate's 32 KB window and the 65535 bytes of a single stored block.
  const std::string big = repeated(300000);
  for (bool zip64 : {false, true}) {
    ZipBuilder builder;
    builder.add("a/x.shp", big, false).add("a/x.dbf", big, true).add("empty.txt", "", true);
    if (zip64) builder.zip64();
    const std::vector<std::uint8_t> bytes = builder.build();
    ZipArchive archive(Bytes(bytes), "t.zip");
    ASSERT_EQ(archive.members().size(), 3u);
    EXPECT_EQ(archive.members()[0].name, "a/x.shp");
    EXPECT_EQ(contents(archive, archive.members()[0]), big);
    EXPECT_EQ(contents(archive, archive.members()[1]), big);
    EXPECT_EQ(contents(archive, archive.members()[2]), "");
    // A stored member is read in place.
    std::unique_ptr<std::uint8_t[]> held;
    Bytes stored = archive.read(archive.members()[0], held);
    EXPECT_TRUE(stored.data() > bytes.data() && stored.data() < bytes.data() + bytes.size());
    // Nothing was allocated, so the view is good for as long as `bytes` is, whatever happens to
    // `held`.
    EXPECT_FALSE(held);
  }
}

// Patches a little-endian field of the end record, `at` bytes into it.
std::vector<std::uint8_t> withEndField(std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value,
                                       int width) {
  // Without an archive comment the end record is the last 22 bytes, so `at` counts from there.
  std::size_t p = bytes.size() - 22 + at;
  // Lowest byte first: 500 in two bytes is F4 01. `width` may be 4 at most, the size of `value`.
  for (int i = 0; i < width; ++i) bytes[p + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}

// Each case has one thing wrong, so that the reason can be told from the others. Sizes are checked
// in both directions, as 5000 bytes must neither pass for 4000 nor for 6000. Deflate yields at
// most about 1032 bytes for each byte it reads, so a declared size of 2^31 - 1 for ten letters can
// be refused from the sizes alone.
TEST(ZipArchive, RefusesWhatItCannotTrustWithTheReason) {
  const std::string data = repeated(5000);
  const std::vector<std::uint8_t> good = ZipBuilder().add("x.shp", data).build();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"not an archive", std::vector<std::uint8_t>(100, 'x'), "has no end of directory record"},
      {"too short", {'P', 'K'}, "too short"},
      {"directory offset past the end", withEndField(good, 16, 0x7fffffff, 4), "past its end"},
      {"more members than the directory holds", withEndField(good, 10, 500, 2), "more than its"},
      {"several disks", withEndField(good, 4, 1, 2), "several disks"},
      {"a NUL in a name", ZipBuilder().add(std::string("x\0.shp", 6), data).build(), "NUL"},
      {"encrypted", ZipBuilder().add(ZipEntry{.name = "x.shp", .data = data, .flags = 1}).build(), "'x.shp' is encrypted"},
      {"AES", ZipBuilder().add(ZipEntry{.name = "x.shp", .data = data, .method = 99}).build(), "encrypted"},
      {"bzip2", ZipBuilder().add(ZipEntry{.name = "x.shp", .data = data, .method = 12}).build(), "compressed with bzip2"},
      {"an unknown method", ZipBuilder().add(ZipEntry{.name = "x.shp", .data = data, .method = 77}).build(), "method 77"},
      {"inflates past its declared size", ZipBuilder().add(ZipEntry{.name = "x.shp", .data = data, .declaredSize = 4000}).build(),
       "more than its declared 4000 bytes"},
      {"inflates short of its declared size", ZipBuilder().add(ZipEntry{.name = "x.shp", .data = data, .declaredSize = 6000}).build(),
       "fewer than its declared 6000"},
      {"declares more than deflate can give",
       ZipBuilder().add(ZipEntry{.name = "x.shp", .data = std::string(10, 'a'), .declaredSize = 0x7fffffff}).build(),
       "more than deflate can"},
      {"a stored member with two sizes", ZipBuilder().add(ZipEntry{.name = "x.shp", .data = data, .deflate = false, .declaredSize = 10}).build(),
       "two sizes"},
      {"a wrong CRC", ZipBuilder().add(ZipEntry{.name = "x.shp", .data = data, .crc = 1234}).build(), "CRC"},
  };
  for (const Case& c : cases) {
    // An archive that reads gives "", in which no reason is found, so a missing refusal fails here
    // too.
    EXPECT_NE(failureOf(c.bytes).find(c.reason), std::string::npos) << c.what << ": " << failureOf(c.bytes);
  }
}

TEST(ZipArchive, LocalHeaderOffsetThatLiesIsRefused) {
  std::vector<std::uint8_t> bytes = ZipBuilder().add("x.shp", repeated(100), false).add("y.shp", "y", false).build();
  // The second directory entry's offset points into the first's data.
  const std::size_t directory = bytes.size() - 22 - 2 * (46 + 5);
  // The offset of the local header is at byte 42 of an entry. The first member's header takes 30 +
  // 5 bytes, so 40 falls inside its data. Setting the low byte is enough, as the true offset is
  // below 256.
  bytes[directory + 46 + 5 + 42] = 40;
  EXPECT_NE(failureOf(bytes).find("'y.shp' has no local header"), std::string::npos) << failureOf(bytes);
}

TEST(ZipArchive, EveryPrefixAndByteChangeFailsCleanlyOrReadsTheSameBytes) {
  const std::string data = repeated(3000);
  for (bool zip64 : {false, true}) {
    ZipBuilder builder;
    builder.add("x.shp", data, true).add("x.dbf", data, false);
    if (zip64) builder.zip64();
    const std::vector<std::uint8_t> good = builder.build();
    // A cut at any length, 0 included, damages the end record, so no prefix may read as a complete
    // archive.
    for (std::size_t n = 0; n < good.size(); ++n) {
      std::vector<std::uint8_t> prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_NE(failureOf(prefix), "") << n;
    }
    // A fixed seed makes a failing round come back on the next run.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
      std::vector<std::uint8_t> bytes = good;
      // The positions may coincide and a byte may be replaced by itself, so a round that reads
      // without a Failure is allowed.
      for (int k = 0; k < 3; ++k) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      // A Failure is the one accepted way out; any other exception ends the test as failed.
      try {
        ZipArchive archive(Bytes(bytes), "t.zip");
        // A changed byte can rename a member or alter its method, so the data is compared only
        // where both are still those of the deflated x.shp. The rest are read just to see that
        // they end in bytes or a Failure.
        for (const ZipMember& member : archive.members()) {
          // What reads is whole: the CRC holds.
          if (member.name == "x.shp" && member.method == 8) EXPECT_EQ(contents(archive, member), data);
          else contents(archive, member);
        }
      } catch (const Failure&) {
      }
    }
  }
}

// An empty `wanted` leaves the choice to findShapefile: a single .shp is taken, and among several
// the one named like the archive, in any case. A sibling needs the same folder and base name.
// Where names differ only in case, the exact spelling wins, so "a.shp" takes "a.dbf" and not
// "A.DBF".
TEST(ZipShapefile, ChoosesTheMainFileAndItsSiblingsInAnyCase) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string wanted;
    std::string stem;  // the archive's
    std::string shp, dbf, shx;  // chosen, "" for none
  };
  const std::vector<Case> cases = {
      {"one main file", {"nc/", "nc/nc.shp", "nc/NC.DBF", "nc/nc.Shx"}, "", "whatever", "nc/nc.shp",
       "nc/NC.DBF", "nc/nc.Shx"},
      {"the one named after the archive", {"a.shp", "b/roads.shp", "b/roads.dbf"}, "", "ROADS", "b/roads.shp",
       "b/roads.dbf", ""},
      {"siblings of another folder are not", {"x/a.shp", "a.dbf", "x/A.SHX"}, "", "q", "x/a.shp", "", "x/A.SHX"},
      {"macOS resource forks passed over", {"__MACOSX/._a.shp", "__MACOSX/._a.dbf", "a.shp"}, "", "q", "a.shp",
       "", ""},
      {"a named one in any case", {"a.shp", "dir/B.SHP", "dir/b.dbf"}, "dir/b.shp", "q", "dir/B.SHP",
       "dir/b.dbf", ""},
      {"the exact case first", {"A.SHP", "a.shp", "a.dbf", "A.DBF"}, "a.shp", "q", "a.shp", "a.dbf", ""},
  };
  for (const Case& c : cases) {
    ZipBuilder builder;
    // Choosing goes by names alone, so the members can be empty.
    for (const std::string& name : c.names) builder.add(name, "", false);
    const std::vector<std::uint8_t> bytes = builder.build();
    ZipArchive archive(Bytes(bytes), "t.zip");
    const ZipShapefile found = findShapefile(archive, c.wanted, c.stem);
    // A sibling that was not found is a null pointer, shown as "" like in the table.
    auto name = [](const ZipMember* m) { return m ? m->name : std::string(); };
    EXPECT_EQ(name(found.shp), c.shp) << c.what;
    EXPECT_EQ(name(found.dbf), c.dbf) << c.what;
    EXPECT_EQ(name(found.shx), c.shx) << c.what;
  }
}

// The archive's stem is "t" here, which does not settle x/t.shp against y/t.shp: two members match
// it. The message then offers the first one listed as the argument to type, so whole messages are
// compared and not fragments.
TEST(ZipShapefile, NoOrNoSingleMainFileIsAFailureThatSaysSo) {
  struct Case {
    std::vector<std::string> names;
    std::string wanted;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {{"readme.txt", "__MACOSX/a.shp"}, "", "'t.zip' holds no shapefile (no .shp member)"},
      {{"a.shp", "b.shp"}, "", "'t.zip' holds 2 shapefiles, a.shp, b.shp; name one as -shp=t.zip/a.shp"},
      {{"x/t.shp", "y/t.shp"}, "", "'t.zip' holds 2 shapefiles, x/t.shp, y/t.shp; name one as -shp=t.zip/x/t.shp"},
      {{"a.shp"}, "b.shp", "'t.zip' holds no 'b.shp'"},
  };
  for (const Case& c : cases) {
    ZipBuilder builder;
    for (const std::string& name : c.names) builder.add(name, "", false);
    const std::vector<std::uint8_t> bytes = builder.build();
    ZipArchive archive(Bytes(bytes), "t.zip");
    try {
      findShapefile(archive, c.wanted, "t");
      // Reached when a main file was chosen after all.
      ADD_FAILURE() << c.reason;
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), c.reason);
    }
  }
}

}  // namespace
}  // namespace quillmap
