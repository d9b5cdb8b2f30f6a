#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "diag/Diagnostics.h"
#include "convert/ShapeConverter.h"
#include "shapefile/RecordWalker.h"
#include "shapefile/ShapeIndex.h"
#include "support/RecordingSink.h"
#include "support/ShapefileBuilder.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

using testing::ShapefileBuilder;

void putBig(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  testing::setBigInt32(out, at, static_cast<std::int32_t>(v));
}

// An index of records at the given byte offsets, each of `contentWords`.
std::vector<std::uint8_t> indexOf(const std::vector<std::uint64_t>& offsets,
                                  std::uint32_t contentWords = 10) {
  std::vector<std::uint8_t> shx(100 + 8 * offsets.size(), 0);
  putBig(shx, 0, 9994);
  putBig(shx, 24, static_cast<std::uint32_t>(shx.size() / 2));
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    putBig(shx, 100 + 8 * i, static_cast<std::uint32_t>(offsets[i] / 2));
    putBig(shx, 104 + 8 * i, contentWords);
  }
  return shx;
}

// Four point records (28 bytes each, at 100, 128, 156, 184) with `gap`
// inserted before the third, the header's length covering everything.
std::vector<std::uint8_t> withGap(const std::vector<std::uint8_t>& gap) {
  std::vector<std::uint8_t> file =
      ShapefileBuilder().point(1, 2).point(3, 4).point(5, 6).point(7, 8).bytes();
  file.insert(file.begin() + 156, gap.begin(), gap.end());
  putBig(file, 24, static_cast<std::uint32_t>(file.size() / 2));
  return file;
}

// Bytes that read as a record header whose content runs past the end.
const std::vector<std::uint8_t> kBadHeader = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF};

class BytesIndex final : public IndexSource {
 public:
  explicit BytesIndex(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  const ShapeIndex* index() override {
    ++asked;
    if (!tried_) {
      tried_ = true;
      index_ = ShapeIndex::read(Bytes(bytes_.data(), bytes_.size()));
    }
    return index_ ? &*index_ : nullptr;
  }
  int asked = 0;

 private:
  std::vector<std::uint8_t> bytes_;
  bool tried_ = false;
  std::optional<ShapeIndex> index_;
};

using testing::RecordingSink;

struct Walked {
  std::vector<std::uint64_t> offsets;
  std::vector<std::uint64_t> numbers;
  std::uint64_t passedOver = 0;
  RecordingSink warnings;
};

void walk(const std::vector<std::uint8_t>& file, IndexSource* index, Walked& out) {
  RecordWalker walker(Bytes(file.data(), file.size()), out.warnings, index);
  ShapeRecord record;
  while (walker.next(record)) {
    out.offsets.push_back(record.offset);
    out.numbers.push_back(record.number);
    ASSERT_LT(out.offsets.size(), 100u) << "the walk does not end";
  }
  out.passedOver = walker.recordsPassedOver();
}

using Offsets = std::vector<std::uint64_t>;

TEST(IndexResync, StepsOverBytesBetweenRecords) {
  BytesIndex index(indexOf({100, 128, 164, 192}));
  Walked w;
  walk(withGap(kBadHeader), &index, w);
  EXPECT_EQ(w.offsets, (Offsets{100, 128, 164, 192}));
  EXPECT_EQ(w.numbers, (Offsets{1, 2, 3, 4}));
  ASSERT_EQ(w.warnings.kinds, std::vector<WarningKind>{WarningKind::IndexResync});
  EXPECT_EQ(w.warnings.messages[0],
            "record 3 at byte 156: its content of 4294967294 bytes runs past the end of the file; "
            "going on from the index, at record 3 at byte 164");
}

TEST(IndexResync, StepsOverARecordOfAForeignType) {
  // A 28-byte record of type 77 where the third record would be.
  std::vector<std::uint8_t> foreign = {0, 0, 0, 9, 0, 0, 0, 10, 77, 0, 0, 0};
  foreign.resize(28, 0);
  BytesIndex index(indexOf({100, 128, 184, 212}));
  Walked w;
  walk(withGap(foreign), &index, w);
  EXPECT_EQ(w.offsets, (Offsets{100, 128, 184, 212}));
  ASSERT_EQ(w.warnings.messages.size(), 1u);
  EXPECT_NE(w.warnings.messages[0].find("shape type 77 is not a shapefile type"), std::string::npos);
  EXPECT_EQ(w.passedOver, 0u);  // the index does not know it: none of its records is missed

  // Without an index the record is handed on (to be skipped) and the walk
  // steps over it by its length.
  Walked plain;
  walk(withGap(foreign), nullptr, plain);
  EXPECT_EQ(plain.offsets, (Offsets{100, 128, 156, 184, 212}));
  EXPECT_TRUE(plain.warnings.messages.empty());
}

// The records a resync steps over, by the index's numbering: those between
// the last record handed out and the one the walk goes on from.
TEST(IndexResync, CountsTheRecordsItStepsOver) {
  using testing::RecordBreak;
  struct Break {
    std::uint32_t number;
    RecordBreak how;
  };
  struct Case {
    const char* name;
    std::vector<Break> breaks;
    Offsets numbers;
    std::uint64_t passedOver;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"a foreign type", {{3, RecordBreak::ForeignType}}, {1, 2, 4, 5, 6, 7, 8}, 1, 1},
      {"the first record and a run of three",
       {{1, RecordBreak::LengthPastTheEnd},
        {4, RecordBreak::NegativeLength},
        {5, RecordBreak::ForeignType},
        {6, RecordBreak::LengthPastTheEnd}},
       {2, 3, 7, 8},
       4,
       4},
      // No record after it to go on from: the walk ends at the one, or
      // hands the other on to be skipped, and steps over neither.
      {"the last record's length", {{8, RecordBreak::NegativeLength}}, {1, 2, 3, 4, 5, 6, 7}, 0, 1},
      {"the last record's type", {{8, RecordBreak::ForeignType}}, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0},
  };
  ShapefileBuilder builder;
  for (int i = 0; i < 8; ++i) builder.point(i, i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> shp = builder.bytes();
    std::vector<std::uint8_t> shx = builder.index();
    for (const Break& b : c.breaks) testing::breakRecord(shp, shx, b.number, b.how);
    BytesIndex index(shx);
    Walked w;
    walk(shp, &index, w);
    EXPECT_EQ(w.numbers, c.numbers);
    EXPECT_EQ(w.passedOver, c.passedOver);
    EXPECT_EQ(w.warnings.messages.size(), c.warnings);
  }

  // A stale index whose numbering goes back: records 1 to 5 are read, the
  // sixth is broken and the index numbers the seventh 2. Going back adds
  // nothing; the walk then counts by the index's numbers.
  std::vector<std::uint8_t> shp = builder.bytes();
  testing::breakRecord(shp, builder.index(), 6, RecordBreak::NegativeLength);
  testing::breakRecord(shp, builder.index(), 7, RecordBreak::ForeignType);
  BytesIndex stale(indexOf({100, 268, 296}));
  Walked w;
  walk(shp, &stale, w);
  EXPECT_EQ(w.numbers, (Offsets{1, 2, 3, 4, 5, 3}));
  EXPECT_EQ(w.passedOver, 1u);
}

TEST(IndexResync, WithoutAUsableIndexTheWalkEndsThere) {
  std::vector<std::uint8_t> badCode = indexOf({100, 128, 164, 192});
  badCode[3] = 0x0B;
  std::vector<std::uint8_t> longerThanItself = indexOf({100, 128, 164, 192});
  putBig(longerThanItself, 24, 1000);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> index;
  };
  const Case cases[] = {
      {"a wrong file code", badCode},
      {"a header longer than the index", longerThanItself},
      {"shorter than a header", std::vector<std::uint8_t>(60, 0)},
      {"no record after the spot", indexOf({100, 128})},
      {"records outside the file", indexOf({100, 128, 100000, 4000000000})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BytesIndex index(c.index);
    Walked w;
    walk(withGap(kBadHeader), &index, w);
    EXPECT_EQ(w.offsets, (Offsets{100, 128}));
    ASSERT_EQ(w.warnings.kinds, std::vector<WarningKind>{WarningKind::WalkEnded});
    EXPECT_NE(w.warnings.messages[0].find("record 3 at byte 156"), std::string::npos);
  }
}

TEST(IndexResync, AWellFormedFileNeverAsksForTheIndex) {
  BytesIndex index(indexOf({100, 128, 156, 184}));
  Walked w;
  walk(withGap({}), &index, w);
  EXPECT_EQ(w.offsets, (Offsets{100, 128, 156, 184}));
  EXPECT_EQ(index.asked, 0);
  EXPECT_TRUE(w.warnings.messages.empty());
}

TEST(IndexResync, EveryRecordBadStillEnds) {
  // Each indexed record is itself unreadable: the walk moves from entry to
  // entry and ends.
  std::vector<std::uint8_t> file(100 + 8 * 50, 0xFF);
  std::vector<std::uint8_t> header = ShapefileBuilder().bytes();
  std::copy(header.begin(), header.end(), file.begin());
  putBig(file, 24, static_cast<std::uint32_t>(file.size() / 2));
  Offsets spots;
  for (std::uint64_t i = 0; i < 50; ++i) spots.push_back(100 + 8 * i);
  BytesIndex index(indexOf(spots));
  Walked w;
  walk(file, &index, w);
  EXPECT_TRUE(w.offsets.empty());
  EXPECT_EQ(w.warnings.messages.size(), 50u);  // 49 moves on, then the end
  EXPECT_EQ(w.passedOver, 49u);  // the last is where the walk ends
  EXPECT_EQ(w.warnings.kinds.back(), WarningKind::WalkEnded);
}

TEST(IndexResync, TheConverterReadsTheIndexBesideTheInput) {
  testing::TempDir dir;
  std::vector<std::uint8_t> file = withGap(kBadHeader);
  testing::writeFile(dir.file("gap.shp"), std::string(file.begin(), file.end()));
  std::vector<std::uint8_t> shx = indexOf({100, 128, 164, 192});
  testing::writeFile(dir.file("gap.shx"), std::string(shx.begin(), shx.end()));

  for (bool withIndex : {true, false}) {
    SCOPED_TRACE(withIndex ? "with the index" : "without it");
    if (!withIndex) std::filesystem::remove(dir.file("gap.shx"));
    std::ostringstream err;
    Diagnostics diagnostics(&err);
    ConversionRequest request;
    request.layer().input.derivePaths(dir.file("gap.shp"));
    request.outputPath = dir.file("gap.svg");
    ShapeConverter converter(request, diagnostics);
    converter.convert();
    std::string svg = testing::readFile(dir.file("gap.svg"));
    std::size_t circles = 0;
    for (std::size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) {
      ++circles;
    }
    EXPECT_EQ(circles, withIndex ? 4u : 2u);
    EXPECT_NE(err.str().find(withIndex ? "going on from the index" : "are not read"), std::string::npos)
        << err.str();
  }
}

}  // namespace
}  // namespace quillmap
