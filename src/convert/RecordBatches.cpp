#include "convert/RecordBatches.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "convert/ConversionRequest.h"
#include "platform/Platform.h"

namespace quillmap {

namespace {

constexpr std::uint64_t kMinBatchBytes = 256;
constexpr std::uint64_t kMaxBatchBytes = 1u << 20;
constexpr std::uint64_t kBatchesPerThread = 8;
// The scan asks the system to read this far ahead of itself.
constexpr std::uint64_t kReadAhead = 32u << 20;

}  // namespace

unsigned threadsFor(unsigned requested, std::uint64_t inputBytes) {
  if (requested != 0) return std::min(requested, kMaxThreads);
  if (inputBytes < kSmallInputBytes) return 1;
  return std::min(platform::processorCount(), kMaxDefaultThreads);
}

BatchPlan planBatches(unsigned threads, std::uint64_t inputBytes) {
  BatchPlan plan;
  plan.threads = std::max(threads, 1u);
  plan.batchBytes =
      std::clamp(inputBytes / (kBatchesPerThread * plan.threads), kMinBatchBytes, kMaxBatchBytes);
  return plan;
}

class BatchRun {
 public:
  // Batches cut from a scan of the records of `input`, or, with
  // `batchCount`, that many batches told apart by their index alone.
  BatchRun(const BatchInput& input, const BatchPlan& plan, std::size_t slots,
           const std::function<void(BatchContext&)>& work,
           const std::function<bool(const RecordBatch&, std::size_t)>& merge,
           std::optional<std::uint64_t> batchCount = std::nullopt)
      : input_(input),
        plan_(plan),
        work_(work),
        merge_(merge),
        batchCount_(batchCount),
        slots_(std::max<std::size_t>(slots, 1)) {
    if (!batchCount_) scanner_.emplace(input.file, scanWarnings_, input.index);
  }

  void run() {
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < plan_.threads; ++w) {
      try {
        threads.emplace_back([this, w] { work(w); });
      } catch (const std::system_error&) {
        break;  // fewer threads do the same work
      }
    }
    work(0);
    for (std::thread& t : threads) t.join();
    if (failure_) std::rethrow_exception(failure_);
  }

  bool stopped(std::uint64_t batch) const {
    return batch > failedAt_.load(std::memory_order_relaxed);
  }

  bool takeTurn(BatchContext& context) {
    const std::uint64_t index = context.batch().index;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return (nextMerge_ == index && !merging_) || stopped(index); });
    if (stopped(index)) return false;
    merging_ = true;
    context.hasTurn_ = true;
    return true;
  }

 private:
  // The slot of a batch: batches a run keeps at once never share one.
  std::size_t slotOf(std::uint64_t batch) const {
    return static_cast<std::size_t>(batch % slots_.size());
  }

  struct Slot {
    RecordBatch batch;
    bool done = false;
    std::exception_ptr error;
  };

  void work(unsigned worker) {
    while (std::optional<RecordBatch> batch = claim()) {
      const std::size_t slot = slotOf(batch->index);
      BatchContext context(*this, slots_[slot].batch, worker, slot);
      std::exception_ptr error;
      try {
        work_(context);
      } catch (...) {
        error = std::current_exception();
      }
      finish(context, error);
    }
  }

  // The next batch, cut from the scan; none when the walk is over or the
  // run stopped. Waits while the results in hand fill every slot.
  std::optional<RecordBatch> claim() {
    std::lock_guard<std::mutex> scan(scanMutex_);
    if (scanDone_) return std::nullopt;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] {
        return nextClaim_ < nextMerge_ + slots_.size() || stopped(nextClaim_);
      });
      if (stopped(nextClaim_)) return std::nullopt;
    }
    RecordBatch batch;
    batch.index = nextClaim_;
    if (batchCount_) {
      if (batch.index + 1 < *batchCount_) {
        batch.end = batch.index + 1;
      } else {
        scanDone_ = true;
      }
    } else {
      cut(batch);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Slot& slot = slots_[slotOf(batch.index)];
    slot.batch = batch;
    slot.done = false;
    slot.error = nullptr;
    ++nextClaim_;
    return batch;
  }

  // The batch's records from the scan, about batchBytes of them.
  void cut(RecordBatch& batch) {
    RecordWalker& scanner = *scanner_;
    batch.start = scanner.state();
    const std::uint64_t from = scanner.offset();
    if (from >= readAheadTo_ && from < input_.file.size()) {
      const std::uint64_t length = std::min(kReadAhead, input_.file.size() - from);
      platform::adviseWillNeed(input_.file.data() + from, length);
      readAheadTo_ = from + length / 2;
    }
    bool more = false;
    ShapeRecord record;
    while (scanner.next(record)) {
      if (scanner.offset() - from >= plan_.batchBytes) {
        more = true;
        break;
      }
    }
    if (more) {
      batch.end = scanner.offset();
    } else {
      scanDone_ = true;
    }
  }

  void finish(BatchContext& context, std::exception_ptr error) {
    const std::uint64_t index = context.batch().index;
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_[context.slot()];
    slot.done = true;
    slot.error = error;
    if (error) {
      // Nothing after the first failure counts; what comes before still does.
      std::uint64_t failed = failedAt_.load();
      while (index < failed && !failedAt_.compare_exchange_weak(failed, index)) {
      }
    }
    if (context.hasTurn_) mergeHead(lock);
    while (!merging_ && nextMerge_ < nextClaim_) {
      Slot& next = slots_[slotOf(nextMerge_)];
      if (!next.done) break;
      merging_ = true;
      mergeHead(lock);
    }
  }

  // Merges the batch at the head, whose turn the caller holds.
  void mergeHead(std::unique_lock<std::mutex>& lock) {
    Slot& slot = slots_[slotOf(nextMerge_)];
    lock.unlock();
    if (!stopped(slot.batch.index)) {
      bool go = !slot.error;
      if (slot.error) {
        failure_ = slot.error;
      } else {
        try {
          go = merge_(slot.batch, slotOf(nextMerge_));
        } catch (...) {
          failure_ = std::current_exception();
          go = false;
        }
      }
      if (!go) failedAt_.store(slot.batch.index);  // the batches after it stop
    }
    lock.lock();
    ++nextMerge_;
    merging_ = false;
    changed_.notify_all();
  }

  const BatchInput& input_;
  const BatchPlan& plan_;
  const std::function<void(BatchContext&)>& work_;
  const std::function<bool(const RecordBatch&, std::size_t)>& merge_;

  // The scan: its warnings are told again by the walk of each batch.
  std::mutex scanMutex_;
  NullWarningSink scanWarnings_;
  std::optional<std::uint64_t> batchCount_;
  std::optional<RecordWalker> scanner_;
  bool scanDone_ = false;
  std::uint64_t readAheadTo_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::uint64_t nextClaim_ = 0;
  std::uint64_t nextMerge_ = 0;
  bool merging_ = false;  // someone holds the merge turn
  std::atomic<std::uint64_t> failedAt_{UINT64_MAX};
  std::exception_ptr failure_;  // the first in record order; set while merging
};

bool BatchContext::stopped() const { return run_.stopped(batch_.index); }

bool BatchContext::takeTurn() { return hasTurn_ || run_.takeTurn(*this); }

void runRecordBatches(const BatchInput& input, const BatchPlan& plan, std::size_t slots,
                      const std::function<void(BatchContext&)>& work,
                      const std::function<bool(const RecordBatch&, std::size_t)>& merge) {
  BatchRun(input, plan, slots, work, merge).run();
}

void runIndexedBatches(const BatchPlan& plan, std::uint64_t batchCount, std::size_t slots,
                       const std::function<void(BatchContext&)>& work,
                       const std::function<bool(const RecordBatch&, std::size_t)>& merge) {
  BatchRun(BatchInput{}, plan, slots, work, merge, std::max<std::uint64_t>(batchCount, 1)).run();
}

}  // namespace quillmap
