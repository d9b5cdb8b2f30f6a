#include "convert/RecordBatches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shapefile/RecordWalker.h"
#include "shapefile/ShapeIndex.h"
#include "support/ShapefileBuilder.h"

namespace quillmap {
namespace {

using testing::ShapefileBuilder;

// What a walk meets, records and warnings, in order.
class EventLog final : public WarningSink {
 public:
  void warn(WarningKind kind, std::string_view message) override {
    events.push_back("warning " + std::to_string(static_cast<int>(kind)) + ": " +
                     std::string(message));
  }
  void record(const ShapeRecord& r) {
    events.push_back("record " + std::to_string(r.number) + " at " + std::to_string(r.offset) +
                     " of " + std::to_string(r.bytes.size()));
  }
  std::vector<std::string> events;
  std::uint64_t passedOver = 0;
};

std::vector<std::string> walkWhole(Bytes file, IndexSource* index) {
  EventLog log;
  RecordWalker walker(file, log, index);
  ShapeRecord record;
  while (walker.next(record)) log.record(record);
  log.events.push_back("passed over " + std::to_string(walker.recordsPassedOver()));
  return log.events;
}

std::vector<std::string> walkInBatches(Bytes file, IndexSource* index, const BatchPlan& plan,
                                       std::uint64_t* batches = nullptr) {
  std::vector<std::string> merged;
  std::uint64_t count = 0;
  // Each batch counts the records it steps over; together, those of the
  // whole walk.
  std::uint64_t passedOver = 0;
  forEachRecordBatch<EventLog>(
      BatchInput{file, index}, plan,
      [&](BatchContext& context, EventLog& log) {
        log.events.clear();
        BatchWalker walker(file, log, index, context.batch());
        ShapeRecord record;
        while (walker.next(record)) log.record(record);
        log.passedOver = walker.recordsPassedOver();
      },
      [&](const RecordBatch& batch, EventLog& log) {
        EXPECT_EQ(batch.index, count);
        ++count;
        merged.insert(merged.end(), log.events.begin(), log.events.end());
        passedOver += log.passedOver;
      });
  merged.push_back("passed over " + std::to_string(passedOver));
  if (batches) *batches = count;
  return merged;
}

struct Fixture {
  const char* name;
  std::vector<std::uint8_t> file;
  std::vector<std::uint8_t> index;  // empty: none
};

Fixture pointsWithGaps() {
  Fixture f{"points with gaps, an index", {}, {}};
  f.file = testing::pointsWithGaps(60, 7, 3, f.index);
  return f;
}

std::vector<Fixture> fixtures() {
  std::vector<Fixture> all;
  ShapefileBuilder mixed;
  for (int i = 0; i < 40; ++i) {
    if (i % 5 == 0) mixed.nullRecord();
    if (i % 3 == 0) mixed.poly(3, {{{0, 0}, {double(i), 1}, {2, double(i)}}});
    mixed.point(i, i);
    if (i % 11 == 0) mixed.raw({7, 0, 0, 0, 1, 2, 3, 4});  // a type no shapefile has
  }
  all.push_back({"mixed records", mixed.bytes(), {}});
  all.push_back(pointsWithGaps());
  Fixture noIndex = pointsWithGaps();
  noIndex.name = "points with gaps, no index";
  noIndex.index.clear();
  all.push_back(noIndex);

  // Records the index knows, broken so that the walk steps over them: the
  // first, runs of two and three, and the last (where the walk ends).
  ShapefileBuilder known;
  for (int i = 0; i < 40; ++i) {
    if (i % 4 == 0) {
      known.poly(3, {{{0, 0}, {double(i), 1}}});
    } else {
      known.point(i, i);
    }
  }
  Fixture broken{"broken records the index knows", known.bytes(), known.index()};
  const testing::RecordBreak ways[] = {testing::RecordBreak::ForeignType, testing::RecordBreak::NegativeLength,
                                       testing::RecordBreak::LengthPastTheEnd};
  for (std::uint32_t n : {1u, 9u, 10u, 20u, 21u, 22u, 40u}) {
    testing::breakRecord(broken.file, broken.index, n, ways[n % 3]);
  }
  all.push_back(broken);

  ShapefileBuilder cut;
  for (int i = 0; i < 30; ++i) cut.point(i, 2 * i);
  std::vector<std::uint8_t> cutShort = cut.bytes();
  cutShort.resize(cutShort.size() - 17);  // the header still counts every record
  all.push_back({"cut short", cutShort, {}});
  ShapefileBuilder trailing;
  for (int i = 0; i < 10; ++i) trailing.point(i, 1);
  trailing.trailing({1, 2, 3, 4, 5, 6, 7, 8, 9});
  all.push_back({"bytes after the records", trailing.bytes(), {}});
  all.push_back({"no records", ShapefileBuilder().bytes(), {}});
  all.push_back({"header length too short", ShapefileBuilder().point(1, 1).fileLengthWords(10).bytes(), {}});
  return all;
}

// Whatever the threads and the size of the batches, the batches meet the
// records and warnings of the whole walk, in its order.
TEST(RecordBatches, MeetWhatTheWholeWalkMeets) {
  int warned = 0;
  int passedOver = 0;
  for (Fixture& f : fixtures()) {
    SpanIndexSource index(Bytes(f.index.data(), f.index.size()));
    IndexSource* source = f.index.empty() ? nullptr : &index;
    const std::vector<std::string> whole = walkWhole(f.file, source);
    for (const std::string& event : whole) warned += event.rfind("warning", 0) == 0;
    passedOver += std::stoi(whole.back().substr(std::string("passed over ").size()));
    for (unsigned threads : {1u, 2u, 3u, 7u}) {
      for (std::uint64_t batchBytes : {1ull, 40ull, 100ull, 1ull << 20}) {
        std::uint64_t batches = 0;
        EXPECT_EQ(walkInBatches(f.file, source, BatchPlan{threads, batchBytes}, &batches), whole)
            << f.name << ", " << threads << " threads, batches of " << batchBytes;
        EXPECT_GE(batches, 1u);
      }
    }
  }
  EXPECT_GE(warned, 10);  // resyncs, ends of walks, foreign types among them
  EXPECT_EQ(passedOver, 6);  // the broken records but the last
}

TEST(RecordBatches, CutTheWalkWhereAsked) {
  ShapefileBuilder builder;
  for (int i = 0; i < 100; ++i) builder.point(i, i);
  const std::vector<std::uint8_t> file = builder.bytes();
  std::uint64_t batches = 0;
  // A record each, and one more that finds the end of the walk (and would
  // carry what the walk says there).
  walkInBatches(file, nullptr, BatchPlan{3, 1}, &batches);
  EXPECT_EQ(batches, 101u);
  // Ten records each: the tenth batch may hold the rest of the file, so it
  // is the rest of the walk, uncut.
  walkInBatches(file, nullptr, BatchPlan{3, 280}, &batches);
  EXPECT_EQ(batches, 10u);
  walkInBatches(file, nullptr, BatchPlan{3, 281}, &batches);
  EXPECT_EQ(batches, 10u);
  walkInBatches(file, nullptr, BatchPlan{3, 279}, &batches);
  EXPECT_EQ(batches, 11u);
  walkInBatches(file, nullptr, BatchPlan{3, 1u << 20}, &batches);
  EXPECT_EQ(batches, 1u);
}

// The failure reported is the first in record order, even when a later
// batch fails first; the batches before it are all merged, none after it.
TEST(RecordBatches, TheFirstFailureInRecordOrderWins) {
  ShapefileBuilder builder;
  for (int i = 0; i < 200; ++i) builder.point(i, i);
  const std::vector<std::uint8_t> file = builder.bytes();
  for (unsigned threads : {1u, 4u}) {
    std::vector<std::uint64_t> merged;
    try {
      forEachRecordBatch<int>(
          BatchInput{file, nullptr}, BatchPlan{threads, 1},
          [&](BatchContext& context, int&) {
            const std::uint64_t i = context.batch().index;
            if (i == 50) {
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
              throw std::runtime_error("batch 50");
            }
            if (i > 50 && i < 54) throw std::runtime_error("batch " + std::to_string(i));
          },
          [&](const RecordBatch& batch, int&) { merged.push_back(batch.index); });
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "batch 50") << threads << " threads";
    }
    ASSERT_EQ(merged.size(), 50u) << threads << " threads";
    for (std::size_t i = 0; i < merged.size(); ++i) EXPECT_EQ(merged[i], std::uint64_t{i});
  }
}

TEST(RecordBatches, AMergeThatSaysStopEndsTheRun) {
  ShapefileBuilder builder;
  for (int i = 0; i < 100; ++i) builder.point(i, i);
  const std::vector<std::uint8_t> file = builder.bytes();
  std::vector<std::uint64_t> merged;
  forEachRecordBatch<int>(
      BatchInput{file, nullptr}, BatchPlan{4, 1}, [&](BatchContext&, int&) {},
      [&](const RecordBatch& batch, int&) {
        merged.push_back(batch.index);
        return batch.index < 10;
      });
  EXPECT_EQ(merged.size(), 11u);
  EXPECT_EQ(merged.back(), 10u);
}

// A batch that takes its turn writes its output itself, in place, and the
// order of the whole stays that of the walk.
TEST(RecordBatches, ABatchThatTakesItsTurnWritesInOrder) {
  Fixture f = pointsWithGaps();
  SpanIndexSource index(Bytes(f.index.data(), f.index.size()));
  std::vector<std::string> whole = walkWhole(f.file, &index);
  whole.pop_back();  // the count of records passed over, not kept here
  for (unsigned threads : {2u, 5u}) {
    std::vector<std::string> merged;
    forEachRecordBatch<EventLog>(
        BatchInput{f.file, &index}, BatchPlan{threads, 60},
        [&](BatchContext& context, EventLog& log) {
          log.events.clear();
          BatchWalker walker(f.file, log, &index, context.batch());
          ShapeRecord record;
          bool first = true;
          while (walker.next(record)) {
            log.record(record);
            // Odd batches hand over what they hold after their first record.
            if (first && context.batch().index % 2 == 1 && context.takeTurn()) {
              merged.insert(merged.end(), log.events.begin(), log.events.end());
              log.events.clear();
            }
            first = false;
          }
        },
        [&](const RecordBatch&, EventLog& log) {
          merged.insert(merged.end(), log.events.begin(), log.events.end());
        });
    EXPECT_EQ(merged, whole) << threads << " threads";
  }
}

// Batches that are not records of a file: told apart by their index, the
// last one open-ended, merged in the order of their index.
TEST(RecordBatches, CountedBatchesMergeInIndexOrder) {
  for (std::uint64_t count : {0ull, 1ull, 2ull, 37ull}) {
    for (unsigned threads : {1u, 3u, 8u}) {
      std::vector<std::uint64_t> merged;
      forEachRecordBatch<std::uint64_t>(
          BatchInput::counted(count), BatchPlan{threads, 1},
          [&](BatchContext& context, std::uint64_t& result) {
            const RecordBatch& batch = context.batch();
            EXPECT_EQ(batch.end, batch.index + 1 < std::max<std::uint64_t>(count, 1) ? batch.index + 1 : UINT64_MAX);
            result = batch.index;
          },
          [&](const RecordBatch& batch, std::uint64_t& result) {
            EXPECT_EQ(result, batch.index);
            merged.push_back(batch.index);
          });
      ASSERT_EQ(merged.size(), std::max<std::uint64_t>(count, 1)) << count << " batches, " << threads << " threads";
      for (std::size_t i = 0; i < merged.size(); ++i) EXPECT_EQ(merged[i], std::uint64_t{i});
    }
  }
}

// One thread is one worker and the writer of every batch: each holds the
// turn from its start, and what it writes itself comes before its merge.
TEST(RecordBatches, OneThreadHoldsEveryTurn) {
  ShapefileBuilder builder;
  for (int i = 0; i < 50; ++i) builder.point(i, i);
  const std::vector<std::uint8_t> file = builder.bytes();
  for (unsigned threads : {1u, 4u}) {
    std::vector<std::string> written;
    std::size_t heldFromTheStart = 0;
    forEachRecordBatch<int>(
        BatchInput{file, nullptr}, BatchPlan{threads, 100},
        [&](BatchContext& context, int&) {
          heldFromTheStart += context.holdsTurn();
          if (context.holdsTurn()) written.push_back("own " + std::to_string(context.batch().index));
        },
        [&](const RecordBatch& batch, int&) { written.push_back("merge " + std::to_string(batch.index)); });
    if (threads == 1) {
      ASSERT_EQ(written.size(), 2u * heldFromTheStart);
      ASSERT_GE(heldFromTheStart, 10u);
      for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i], (i % 2 == 0 ? "own " : "merge ") + std::to_string(i / 2));
      }
    } else {
      EXPECT_EQ(heldFromTheStart, 0u);
    }
  }
}

// A failure stops the batches being done on other threads, not only those
// not yet begun: they see stopped() and end early.
TEST(RecordBatches, AFailureStopsTheOtherWorkers) {
  ShapefileBuilder builder;
  for (int i = 0; i < 200; ++i) builder.point(i, i);
  const std::vector<std::uint8_t> file = builder.bytes();
  std::atomic<int> waitedInVain{0};
  std::atomic<int> stopped{0};
  try {
    forEachRecordBatch<int>(
        BatchInput{file, nullptr}, BatchPlan{4, 1},
        [&](BatchContext& context, int&) {
          const std::uint64_t i = context.batch().index;
          if (i == 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            throw std::runtime_error("batch 3");
          }
          if (i < 3) return;
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!context.stopped()) {
            if (std::chrono::steady_clock::now() > deadline) {
              ++waitedInVain;
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          ++stopped;
        },
        [&](const RecordBatch&, int&) {});
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "batch 3");
  }
  EXPECT_EQ(waitedInVain.load(), 0);
  EXPECT_GE(stopped.load(), 1);
}

// An index that fails while the scan asks it, to go on past bytes it
// cannot read, fails the run there: the batches before are merged.
TEST(RecordBatches, AScanThatFailsFailsTheRun) {
  class FailingIndex final : public IndexSource {
   public:
    const ShapeIndex* index() override { throw std::runtime_error("the index cannot be read"); }
  };
  std::vector<std::uint8_t> index;
  // Unreadable bytes before record 31 and before the last.
  const std::vector<std::uint8_t> file = testing::pointsWithGaps(60, 40, 30, index);
  FailingIndex failing;
  for (unsigned threads : {1u, 3u}) {
    std::vector<std::uint64_t> merged;
    try {
      forEachRecordBatch<int>(
          BatchInput{file, &failing}, BatchPlan{threads, 56},
          [&](BatchContext& context, int&) {
            NullWarningSink quiet;
            BatchWalker walker(file, quiet, &failing, context.batch());
            ShapeRecord record;
            while (walker.next(record)) {
            }
          },
          [&](const RecordBatch& batch, int&) { merged.push_back(batch.index); });
      ADD_FAILURE() << "no failure, " << threads << " threads";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "the index cannot be read") << threads << " threads";
    }
    EXPECT_EQ(merged.size(), 15u) << threads << " threads";  // two records a batch
    for (std::size_t i = 0; i < merged.size(); ++i) EXPECT_EQ(merged[i], std::uint64_t{i});
  }
}

TEST(RecordBatches, ThreadsForAnInput) {
  EXPECT_EQ(threadsFor(7, 100), 7u);  // asked for: whatever the size
  EXPECT_EQ(threadsFor(1, 1u << 30), 1u);
  EXPECT_EQ(threadsFor(0, kSmallInputBytes - 1), 1u);
  const unsigned byDefault = threadsFor(0, 1u << 30);
  EXPECT_GE(byDefault, 1u);
  EXPECT_LE(byDefault, kMaxDefaultThreads);
  EXPECT_LE(byDefault, std::max(1u, std::thread::hardware_concurrency()));
}

TEST(RecordBatches, PlanSharesTheInput) {
  EXPECT_EQ(planBatches(4, 1000).batchBytes, 256u);
  EXPECT_EQ(planBatches(4, 32u << 20).batchBytes, 1u << 20);
  EXPECT_EQ(planBatches(16, 64u << 20).batchBytes, 512u << 10);
  EXPECT_EQ(planBatches(0, 1u << 20).threads, 1u);
  EXPECT_EQ(planBatches(1, 32u << 20).batchBytes, UINT64_MAX);  // the whole walk
}

}  // namespace
}  // namespace quillmap
