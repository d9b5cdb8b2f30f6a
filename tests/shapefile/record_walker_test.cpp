/*
 * Runs RecordWalker over shapefiles built in memory and checks which records it hands out and
 * which warnings it gives. Each case goes through `walk`, which calls next() until it returns
 * false, keeps the figures of every record and checks the rules that hold for all files. No index
 * is passed, so a record that cannot be stepped over ends the walk. The tests cover files that end
 * quietly, files that end early with one warning, and header lengths that are replaced by the
 * file's own size.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "shapefile/RecordWalker.h"
#include "support/RecordingSink.h"
#include "support/ShapefileBuilder.h"

namespace quillmap {
namespace {

using testing::ShapefileBuilder;

using testing::RecordingSink;

// The figures of one record, without its bytes: those point into storage that is gone when `walk`
// returns. `size` includes the record header.
struct Walked {
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t number;
};

struct Walk {
  std::vector<Walked> records;
  RecordingSink warnings;
};

// Walks `file` from storage of exactly its size, so that a read past the
// end is caught, and checks what every record handed out claims.
void walk(const std::vector<std::uint8_t>& file, Walk& out) {
  std::vector<std::uint8_t> exact(file);
  Bytes bytes(exact.data(), exact.size());
  RecordWalker walker(bytes, out.warnings);
  ShapeRecord record;
  std::uint64_t expectedOffset = kHeaderSize;
  while (walker.next(record)) {
    // Records must follow each other without a gap: each starts where the one before ended, and
    // the first right behind the file header.
    EXPECT_EQ(record.offset, expectedOffset);
    // The record's bytes are a view into the file's storage, not a copy, so they are valid only as
    // long as that storage.
    EXPECT_EQ(record.bytes.data(), exact.data() + record.offset);
    EXPECT_LE(record.offset + record.bytes.size(), exact.size());
    // Even a record with content length 0 spans its own header, which is what moves the walk
    // forward on every step.
    EXPECT_GE(record.bytes.size(), kRecordHeaderSize);
    out.records.push_back({record.offset, record.bytes.size(), record.number});
    expectedOffset = record.offset + record.bytes.size();
    // Stops a walk that makes no progress. The assertion returns from the function, which is why
    // `walk` returns nothing and fills `out` instead.
    ASSERT_LT(out.records.size(), 100000u) << "the walk does not end";
  }
  EXPECT_FALSE(walker.next(record)) << "a finished walk stays finished";
  EXPECT_EQ(walker.recordsRead(), out.records.size());
  // Without an index the numbers are a plain count from 1.
  for (std::size_t i = 0; i < out.records.size(); ++i) EXPECT_EQ(out.records[i].number, i + 1);
}

std::vector<std::uint64_t> offsets(const Walk& w) {
  std::vector<std::uint64_t> result;
  for (const Walked& r : w.records) result.push_back(r.offset);
  return result;
}

using Offsets = std::vector<std::uint64_t>;

// Point records are 28 bytes: 8 of record header, 20 of content.
ShapefileBuilder threePoints() { return ShapefileBuilder().point(1, 2).point(3, 4).point(5, 6); }

struct QuietCase {
  const char* name;
  std::vector<std::uint8_t> file;
  Offsets offsets;
};

// Lengths are in 16-bit words, and a record is read if it starts before the header's end, even if
// it reaches past that end. So 65 words (130 bytes) still give the record at 128, while 64 words
// (128 bytes) end just before it.
TEST(RecordWalker, WalksToTheHeadersEndWithoutWarnings) {
  const QuietCase cases[] = {
      {"three points", threePoints().bytes(), {100, 128, 156}},
      {"no records", ShapefileBuilder().bytes(), {}},
      {"a length of 50 words ends before the first record", threePoints().fileLengthWords(50).bytes(),
       {}},
      // The record at 100 starts before the end and lies wholly in the file.
      {"a length of 51 words still hands over the record at 100",
       threePoints().fileLengthWords(51).bytes(), {100}},
      {"a length inside the second record", threePoints().fileLengthWords(65).bytes(), {100, 128}},
      {"the records behind the header's length are not read",
       threePoints().fileLengthWords(64).bytes(), {100}},
      {"bytes after the last record are not read",
       threePoints().trailing(std::vector<std::uint8_t>(40, 0xFF)).bytes(), {100, 128, 156}},
      {"content length 0 steps 8 bytes", ShapefileBuilder().raw({}).point(1, 2).raw({}).bytes(),
       {100, 108, 136}},
      {"a null record steps 12 bytes", ShapefileBuilder().nullRecord().point(1, 2).bytes(),
       {100, 112}},
      // The walk steps by the content length, not by what the type needs.
      {"a record longer than its fields",
       ShapefileBuilder().raw(std::vector<std::uint8_t>(60, 0)).point(1, 2).bytes(), {100, 168}},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.name);
    Walk w;
    walk(c.file, w);
    EXPECT_EQ(offsets(w), c.offsets);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(w.warnings.messages.empty()) << w.warnings.messages.front();
  }
}

// A file whose walk stops early, with the offsets handed out before that.
struct EndedCase {
  const char* name;
  std::vector<std::uint8_t> file;
  Offsets offsets;
  std::vector<std::string> inMessage;  // each must be part of the one warning
};

// Takes the file by value, so the cases can each damage the same three points. `at` is where the
// record starts, and `words` is signed so that negative lengths can be written.
std::vector<std::uint8_t> withContentLength(std::vector<std::uint8_t> file, std::size_t at,
                                            std::int32_t words) {
  testing::setBigInt32(file, at + kContentLengthOffset, words);
  return file;
}

TEST(RecordWalker, EndsEarlyWithOneWarningNamingThePlace) {
  const std::vector<std::uint8_t> three = threePoints().bytes();  // 184 bytes
  // One byte short: the header still says 184 bytes, but the file has 183, so the third record no
  // longer fits.
  const std::vector<std::uint8_t> cutInThird(three.begin(), three.end() - 1);
  const EndedCase cases[] = {
      {"the header's length beyond the file, the last record cut off", cutInThird, {100, 128},
       {"record 3 at byte 156", "past the end"}},
      {"the file ends at a record boundary before the header's length",
       threePoints().fileLengthWords(200).bytes(), {100, 128, 156},
       {"at byte 184", "400 bytes", "3 records"}},
      {"only a record header's first bytes are left",
       threePoints().fileLengthWords(200).trailing({0, 0, 0, 4}).bytes(), {100, 128, 156},
       {"record 4 at byte 184", "cut off"}},
      {"a negative content length", withContentLength(three, 128, -2), {100},
       {"record 2 at byte 128", "negative"}},
      {"the most negative content length", withContentLength(three, 100, INT_MIN), {},
       {"record 1 at byte 100", "negative"}},
      {"a content length past the end", withContentLength(three, 156, 11), {100, 128},
       {"record 3 at byte 156", "past the end"}},
      {"the largest content length", withContentLength(three, 128, INT_MAX), {100},
       {"record 2 at byte 128", "past the end"}},
      // The file is shorter than the header says and its last record
      // reaches past the end: still one warning.
      {"a content length past the end of a short file",
       withContentLength(threePoints().fileLengthWords(1000).bytes(), 156, 1000), {100, 128},
       {"record 3 at byte 156"}},
  };
  // Each file must give one warning even if both its header and a record are wrong. For a content
  // length of 11 words at byte 156, the content starts at 164 and would end at 186, past the 184
  // bytes of the file.
  for (const EndedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Walk w;
    walk(c.file, w);
    EXPECT_EQ(offsets(w), c.offsets);
    // Has to stop the test when it fails, since the lines below read the first warning.
    ASSERT_EQ(w.warnings.messages.size(), 1u);
    EXPECT_EQ(w.warnings.kinds[0], WarningKind::WalkEnded);
    for (const std::string& part : c.inMessage) {
      EXPECT_NE(w.warnings.messages[0].find(part), std::string::npos)
          << "'" << part << "' not in: " << w.warnings.messages[0];
    }
  }
}

// A length that cannot be right is read as the file's own size, with one
// warning that names both.
TEST(RecordWalker, ALengthThatCannotBeRightIsTheFilesOwnSize) {
  // Fewer than 50 words would not even cover the 100-byte file header. Negative values are named
  // as unsigned numbers, and the byte count is worked out in more than 32 bits: INT_MIN reads as
  // 2147483648 words, which is 4294967296 bytes.
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0 words (0 bytes)"},
      {1, "1 words (2 bytes)"},
      {49, "49 words (98 bytes)"},
      {-1, "4294967295 words (8589934590 bytes)"},
      {INT_MIN, "2147483648 words (4294967296 bytes)"},
  };
  for (auto [words, named] : cases) {
    SCOPED_TRACE(words);
    Walk w;
    walk(threePoints().fileLengthWords(words).bytes(), w);
    // The walk goes on to the real end of the file, so no record is lost to the bad length.
    EXPECT_EQ(offsets(w), (Offsets{100, 128, 156}));
    ASSERT_EQ(w.warnings.messages.size(), 1u);
    EXPECT_EQ(w.warnings.kinds[0], WarningKind::FileLength);
    EXPECT_NE(w.warnings.messages[0].find(named), std::string::npos) << w.warnings.messages[0];
    EXPECT_NE(w.warnings.messages[0].find("own 184 bytes"), std::string::npos)
        << w.warnings.messages[0];
  }
}

// Records without content are the smallest step the walk can take: 1000 of them fill 8000 bytes,
// the last starting at 8092.
TEST(RecordWalker, ManyEmptyRecordsEndAtTheHeadersLength) {
  ShapefileBuilder builder;
  for (int i = 0; i < 1000; ++i) builder.raw({});
  Walk w;
  walk(builder.bytes(), w);
  ASSERT_EQ(w.records.size(), 1000u);
  EXPECT_EQ(w.records.back().offset, 100u + 8 * 999);
  EXPECT_TRUE(w.warnings.messages.empty());
}

TEST(RecordWalker, AHeaderOnlyFileHasNoRecords) {
  ASSERT_EQ(ShapefileBuilder().bytes().size(), kHeaderSize);
  // A length that promises records the file does not have is one warning.
  const std::pair<std::int32_t, std::size_t> cases[] = {{0, 1}, {50, 0}, {51, 1}, {54, 1}, {INT_MAX, 1}};
  // The second number is the count of warnings. A length of 50 words is exactly the 100 bytes of
  // the file and stays quiet, 51 words promise two bytes that are not there, and 0 is replaced by
  // the file's own size, with a warning.
  for (auto [words, warnings] : cases) {
    SCOPED_TRACE(words);
    Walk w;
    walk(ShapefileBuilder().fileLengthWords(words).bytes(), w);
    EXPECT_TRUE(w.records.empty());
    EXPECT_EQ(w.warnings.messages.size(), warnings);
  }
}

}  // namespace
}  // namespace quillmap
