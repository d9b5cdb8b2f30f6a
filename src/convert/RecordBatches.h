// Records in batches on several threads. A scan of record headers cuts the
// walk into batches of about `batchBytes` as threads ask for work, so the
// scan stays a little ahead of the work and never far. Each batch is done
// on some thread into a result of its own, in a window of a few batches
// past the oldest one not yet merged; the results are merged one at a time
// in file order, by one writer at a time. Whatever a batch writes or warns
// thus reaches its destination in record order, whatever the number of
// threads. One thread is one worker, and the writer of every batch.
//
// A failure (an exception from the work or the merge) stops the batches
// after it; the first failure in record order is rethrown once every thread
// has stopped. The work can see that a batch no longer counts
// (BatchContext::stopped) and end early.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "shapefile/RecordWalker.h"

namespace quillmap {

// The most threads the default takes.
inline constexpr unsigned kMaxDefaultThreads = 16;
// An input smaller than this stays on one thread by default: starting
// threads would cost more than they save.
inline constexpr std::uint64_t kSmallInputBytes = 4u << 20;

// `requested` threads when not 0; else the processors the program may run
// on, at most kMaxDefaultThreads, and 1 for an input under kSmallInputBytes.
unsigned threadsFor(unsigned requested, std::uint64_t inputBytes);

struct BatchPlan {
  unsigned threads = 1;
  // A batch ends after its first record that ends this many bytes or more
  // past the batch's start. A batch that may hold the rest of the file is
  // the rest of the walk, without a scan.
  std::uint64_t batchBytes = 1u << 20;
};

// Batches of up to 1 MB, about eight a thread, so that the threads share
// the work evenly to the end. One thread takes the whole walk as one batch,
// which, being the writer's from its start, writes and warns as it goes.
BatchPlan planBatches(unsigned threads, std::uint64_t inputBytes);

struct RecordBatch {
  std::uint64_t index = 0;  // in file order, from 0
  WalkState start;
  // The walk's offset at which the batch ends; the last batch goes on to
  // the end of the walk.
  std::uint64_t end = UINT64_MAX;
};

// The walk over one batch's records: exactly the records, and the warnings,
// that the walk of the whole file meets between the batch's ends.
class BatchWalker {
 public:
  BatchWalker(Bytes file, WarningSink& warnings, IndexSource* index, const RecordBatch& batch)
      : walker_(file, warnings, index, batch.start), end_(batch.end) {}
  bool next(ShapeRecord& record) { return walker_.offset() < end_ && walker_.next(record); }
  // A resync falls wholly within one batch: the batch ends after a record.
  std::uint64_t recordsPassedOver() const { return walker_.recordsPassedOver(); }

 private:
  RecordWalker walker_;
  std::uint64_t end_;
};

// Where the batches of a run come from: cut from a scan of the records of
// a main file, or a count of batches that are not records of a file (batch
// i has index i, its end is i + 1 and the last one's UINT64_MAX; the work
// tells from the index what the batch covers).
struct BatchInput {
  BatchInput(Bytes mainFile, IndexSource* shapeIndex) : file(mainFile), index(shapeIndex) {}
  // At least one batch.
  static BatchInput counted(std::uint64_t batches) {
    BatchInput input(Bytes(), nullptr);
    input.batchCount = std::max<std::uint64_t>(batches, 1);
    return input;
  }

  Bytes file;  // the main file, its header included
  // Shared by every thread; FileIndexSource opens its file once.
  IndexSource* index = nullptr;
  std::uint64_t batchCount = 0;  // 0: batches of the file's records
};

class BatchRun;

// What the work on one batch is given.
class BatchContext {
 public:
  const RecordBatch& batch() const { return batch_; }
  // Which thread: 0 to threads - 1, for state a thread keeps between batches.
  unsigned worker() const { return worker_; }
  // The result slot the batch fills.
  std::size_t slot() const { return slot_; }
  // True when the batch no longer counts: an earlier one failed. Cheap
  // enough to ask at every record.
  bool stopped() const { return batch_.index > failedAt_.load(std::memory_order_relaxed); }
  // Whether the batch is the writer's: every earlier batch is merged and
  // the caller may write this batch's output to the merge's destination
  // itself, as it goes, until the batch ends (its merge then gets the
  // rest). A run of one thread hands every batch the turn at its start.
  bool holdsTurn() const { return hasTurn_; }
  // Waits for the turn; for a batch whose result would grow too large to
  // keep. False when the batch no longer counts.
  bool takeTurn();

 private:
  friend class BatchRun;
  BatchContext(BatchRun& run, const std::atomic<std::uint64_t>& failedAt, const RecordBatch& batch,
               unsigned worker, std::size_t slot, bool hasTurn)
      : run_(run), failedAt_(failedAt), batch_(batch), worker_(worker), slot_(slot), hasTurn_(hasTurn) {}

  BatchRun& run_;
  const std::atomic<std::uint64_t>& failedAt_;
  RecordBatch batch_;
  unsigned worker_;
  std::size_t slot_;
  bool hasTurn_;
};

// The untyped form of forEachRecordBatch: `slots` results, addressed by
// BatchContext::slot(). The merge returns false to stop the run.
void runRecordBatches(const BatchInput& input, const BatchPlan& plan, std::size_t slots,
                      const std::function<void(BatchContext&)>& work,
                      const std::function<bool(const RecordBatch&, std::size_t slot)>& merge);

// The results a run keeps at once: two a thread, one being filled and one
// waiting for its turn.
inline std::size_t batchSlots(const BatchPlan& plan) { return 2 * std::size_t{std::max(plan.threads, 1u)}; }

// Runs work(context, result) for every batch on plan.threads threads and
// merge(batch, result) for each in order, one at a time. A result is
// reused for later batches: the work starts by clearing it. The merge may
// return bool, false to stop the run.
template <class Result, class Work, class Merge>
void forEachRecordBatch(const BatchInput& input, const BatchPlan& plan, Work&& work, Merge&& merge) {
  std::vector<Result> results(batchSlots(plan));
  runRecordBatches(
      input, plan, results.size(), [&](BatchContext& context) { work(context, results[context.slot()]); },
      [&](const RecordBatch& batch, std::size_t slot) {
        if constexpr (std::is_same_v<decltype(merge(batch, results[slot])), bool>) {
          return merge(batch, results[slot]);
        } else {
          merge(batch, results[slot]);
          return true;
        }
      });
}

}  // namespace quillmap
