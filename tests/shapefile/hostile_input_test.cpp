// Damaged copies of the real fixtures: every prefix (sampled in the middle
// of the large ones) and seeded random byte changes. Each must either fail
// cleanly or give a whole document; under the sanitizers this also shows
// that nothing reads outside the file's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "diag/Diagnostics.h"
#include "support/ConvertBytes.h"
#include "support/DocumentGrammar.h"
#include "shapefile/RecordWalker.h"
#include "shapefile/ShapeLayout.h"
#include "support/TempDir.h"
#include "svg/BlockWriter.h"

namespace quillmap {
namespace {

struct Fixture {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<Fixture> realFixtures() {
  std::vector<Fixture> fixtures;
  const std::filesystem::path root = std::filesystem::path(QUILLMAP_TEST_DATA) / "real";
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    const std::filesystem::path shp = entry.path() / (name + ".shp");
    if (!std::filesystem::exists(shp)) continue;
    const std::string text = testing::readFile(shp.string());
    fixtures.push_back({name, {text.begin(), text.end()}});
  }
  std::sort(fixtures.begin(), fixtures.end(),
            [](const Fixture& a, const Fixture& b) { return a.name < b.name; });
  return fixtures;
}

const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = realFixtures();
  return all;
}

std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const Fixture& f : fixtures()) names.push_back(f.name);
  return names;
}

const Fixture& fixtureNamed(const std::string& name) {
  for (const Fixture& f : fixtures()) {
    if (f.name == name) return f;
  }
  throw std::runtime_error("no fixture " + name);
}

class HostileInput : public ::testing::TestWithParam<std::string> {};

TEST(HostileInputFixtures, AreThere) { EXPECT_GE(fixtures().size(), 20u); }

enum class Outcome { Failed, Document, Broken };

// Converts a copy of `input` held in storage of exactly its size.
Outcome convert(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> exact(data, data + size);
  const testing::Converted r = testing::convertInputs(testing::inputsOf(exact), testing::requestFor());
  if (!r.ok) return r.document.empty() ? Outcome::Failed : Outcome::Broken;
  return testing::documentProblem(r.document).empty() ? Outcome::Document : Outcome::Broken;
}

// Reads every record the walk hands out through every accessor, each from
// a copy of exactly the record's size: a read past a record's content is
// caught even where the file's next record would follow it.
double readEveryRecord(const std::vector<std::uint8_t>& file) {
  double sum = 0;
  if (file.size() < kHeaderSize) return sum;
  NullWarningSink warnings;
  RecordWalker walker(Bytes(file.data(), file.size()), warnings);
  ShapeRecord walked;
  while (walker.next(walked)) {
    const std::vector<std::uint8_t> own(walked.bytes.begin(), walked.bytes.end());
    ShapeRecord record = walked;
    record.bytes = Bytes(own.data(), own.size());
    if (std::optional<Point> p = firstPoint(record)) sum += p->x + p->y;
    if (std::optional<Box> b = box(record)) sum += b->xMin + b->yMax;
    if (std::optional<MultiPointRecord> multi = MultiPointRecord::read(record)) {
      for (std::int32_t i = 0; i < multi->pointCount(); ++i) sum += multi->point(i).x;
    }
    if (std::optional<PolyRecord> poly = PolyRecord::read(record)) {
      for (std::int32_t part = 0; part < poly->partCount(); ++part) {
        const std::uint8_t* points = poly->part(part).first;
        for (std::int32_t i = 0; i < poly->partPointCount(part); ++i) {
          sum += loadDouble(points + 16 * static_cast<std::size_t>(i) + 8);
        }
      }
    }
  }
  return sum;
}

// Every prefix of the small fixtures and of both ends of the large ones; in
// the middle of a large one kMiddleSamples prefixes spread evenly. Each
// prefix near the end converts nearly the whole file, so the number of them
// is bounded by the bytes they convert together.
constexpr std::size_t kAllPrefixesUpTo = 8192;
constexpr std::size_t kHeadPrefixes = 4096;
constexpr std::size_t kMaxTailPrefixes = 4096;
constexpr std::size_t kTailBytesConverted = std::size_t{64} << 20;
constexpr std::size_t kMiddleSamples = 128;

std::vector<std::size_t> prefixLengths(std::size_t n) {
  std::vector<std::size_t> lengths;
  if (n <= kAllPrefixesUpTo) {
    for (std::size_t len = 0; len <= n; ++len) lengths.push_back(len);
    return lengths;
  }
  const std::size_t tail = std::min(kMaxTailPrefixes, kTailBytesConverted / n);
  for (std::size_t len = 0; len <= kHeadPrefixes; ++len) lengths.push_back(len);
  const std::size_t middle = n - tail - kHeadPrefixes;
  // An odd stride meets records at even and odd offsets alike.
  const std::size_t stride = std::max<std::size_t>(1, middle / kMiddleSamples) | 1;
  for (std::size_t len = kHeadPrefixes + 1; len < n - tail; len += stride) lengths.push_back(len);
  for (std::size_t len = n - tail; len <= n; ++len) lengths.push_back(len);
  return lengths;
}

TEST_P(HostileInput, EveryPrefixFailsCleanlyOrGivesAWholeDocument) {
  const Fixture& f = fixtureNamed(GetParam());
  const std::vector<std::size_t> lengths = prefixLengths(f.bytes.size());
  int broken = 0;
  for (std::size_t len : lengths) {
    const Outcome outcome = convert(f.bytes.data(), len);
    // The file code stays whole in every prefix that holds the header.
    const Outcome expected = len < kHeaderSize ? Outcome::Failed : Outcome::Document;
    if (outcome != expected && ++broken <= 3) {
      ADD_FAILURE() << "prefix of " << len << " bytes: "
                    << (outcome == Outcome::Broken ? "a broken document" : "an unexpected result");
    }
  }
  EXPECT_EQ(broken, 0) << "of " << lengths.size() << " prefixes";
}

// Per fixture: single and multi-byte changes anywhere in a head of the file
// (the whole of the small ones), and a few over the whole of a large one.
constexpr std::size_t kFlipWindow = 8192;
constexpr int kWindowChanges = 3000;
constexpr int kWholeFileChanges = 100;

struct Change {
  std::size_t at;
  std::uint8_t value;
  bool set;  // else XOR
};

std::vector<Change> randomChanges(std::mt19937& random, std::size_t size) {
  std::vector<Change> changes;
  std::uniform_int_distribution<std::size_t> position(0, size - 1);
  auto mask = [&random] {
    return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 255)(random));
  };
  const int shape = std::uniform_int_distribution<int>(0, 3)(random);
  if (shape == 0) {
    changes.push_back({position(random), mask(), false});
  } else if (shape == 1) {
    const int count = std::uniform_int_distribution<int>(2, 8)(random);
    for (int i = 0; i < count; ++i) changes.push_back({position(random), mask(), false});
  } else {
    // A 32-bit field at an even offset set to 0, -1, or the largest or the
    // most negative value in either byte order: counts and lengths at their
    // extremes.
    static const std::uint8_t kExtremes[][4] = {
        {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x7F, 0xFF, 0xFF, 0xFF},
        {0xFF, 0xFF, 0xFF, 0x7F}, {0x80, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x80},
    };
    const auto& extreme = kExtremes[std::uniform_int_distribution<int>(0, 5)(random)];
    const std::size_t at = position(random) & ~std::size_t{1};
    for (std::size_t i = 0; i < 4 && at + i < size; ++i) changes.push_back({at + i, extreme[i], true});
  }
  return changes;
}

// FNV-1a: the same seed for a fixture on every platform.
std::uint32_t seedOf(const std::string& name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

TEST_P(HostileInput, RandomByteChangesFailCleanlyOrGiveAWholeDocument) {
  const Fixture& f = fixtureNamed(GetParam());
  ASSERT_FALSE(f.bytes.empty());
  // One seed per fixture, so a failure names a reproducible case.
  std::mt19937 random(seedOf(f.name));
  const std::size_t window = std::min(f.bytes.size(), kFlipWindow);
  const int rounds = kWindowChanges + (f.bytes.size() > window ? kWholeFileChanges : 0);
  int broken = 0;
  volatile double sink = 0;  // keeps the reads
  for (int round = 0; round < rounds; ++round) {
    const std::size_t size = round < kWindowChanges ? window : f.bytes.size();
    std::vector<std::uint8_t> copy(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(size));
    for (const Change& c : randomChanges(random, size)) {
      copy[c.at] = c.set ? c.value : static_cast<std::uint8_t>(copy[c.at] ^ c.value);
    }
    if (convert(copy.data(), copy.size()) == Outcome::Broken && ++broken <= 3) {
      ADD_FAILURE() << "round " << round << " over " << size << " bytes: a broken document";
    }
    sink = sink + readEveryRecord(copy);
  }
  EXPECT_EQ(broken, 0) << "of " << rounds << " changed copies";
}

INSTANTIATE_TEST_SUITE_P(RealFixtures, HostileInput, ::testing::ValuesIn(fixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

}  // namespace
}  // namespace quillmap
