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
  plan.batchBytes = plan.threads == 1 ? UINT64_MAX
                                      : std::clamp(inputBytes / (kBatchesPerThread * plan.threads),
                                                   kMinBatchBytes, kMaxBatchBytes);
  return plan;
}

// The ordering rule: batches are claimed in order, at most `slots` past the
// oldest one not yet merged (the window); a finished batch is merged when
// every earlier one is, by whichever thread is the writer then. There is
// one writer at a time: the batch at the head that took its turn and
// writes as it goes, or the thread that merges the finished batches at the
// head of the window. One mutex guards the window, the scan and the turn.
class BatchRun {
 public:
  BatchRun(const BatchInput& input, const BatchPlan& plan, std::size_t slots,
           const std::function<void(BatchContext&)>& work,
           const std::function<bool(const RecordBatch&, std::size_t)>& merge)
      : input_(input), plan_(plan), work_(work), merge_(merge), slots_(std::max<std::size_t>(slots, 1)) {
    if (input_.batchCount == 0) scanner_.emplace(input_.file, scanWarnings_, input_.index);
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

  bool stopped(std::uint64_t batch) const { return batch > failedAt_.load(std::memory_order_relaxed); }

  bool takeTurn(BatchContext& context) {
    const std::uint64_t index = context.batch().index;
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return (nextMerge_ == index && !writing_) || stopped(index); });
    if (stopped(index)) return false;
    writing_ = true;
    context.hasTurn_ = true;
    return true;
  }

 private:
  struct Slot {
    RecordBatch batch;
    bool done = false;
    std::exception_ptr error;
  };

  // The slot of a batch: the batches of the window never share one.
  std::size_t slotOf(std::uint64_t batch) const { return static_cast<std::size_t>(batch % slots_.size()); }

  void work(unsigned worker) {
    RecordBatch batch;
    std::exception_ptr error;
    bool turn = false;
    while (claim(batch, error, turn)) {
      BatchContext context(*this, failedAt_, batch, worker, slotOf(batch.index), turn);
      if (!error) {
        try {
          work_(context);
        } catch (...) {
          error = std::current_exception();
        }
      }
      handIn(context, error);
    }
  }

  // The next batch, once the window has room for it; false when the walk
  // is over or the run stopped. A scan that fails fails its batch. The one
  // worker of a run of one thread is the writer of every batch it claims:
  // each is at the head.
  bool claim(RecordBatch& batch, std::exception_ptr& error, bool& turn) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] {
      return scanDone_ || stopped(nextClaim_) || (!scanning_ && nextClaim_ < nextMerge_ + slots_.size());
    });
    if (scanDone_ || stopped(nextClaim_)) return false;
    batch = RecordBatch{};
    batch.index = nextClaim_;
    error = nullptr;
    bool last = true;
    if (input_.batchCount != 0) {
      last = batch.index + 1 >= input_.batchCount;
      if (!last) batch.end = batch.index + 1;
    } else {
      // The scan goes on without the lock; no one else claims meanwhile.
      scanning_ = true;
      lock.unlock();
      try {
        last = !cut(batch);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      scanning_ = false;
    }
    scanDone_ = last || error;
    Slot& slot = slots_[slotOf(batch.index)];
    slot = Slot{batch, false, nullptr};
    ++nextClaim_;
    turn = plan_.threads == 1;
    if (turn) writing_ = true;
    // The scan is free again: the next claimer may go on; at the end, all
    // of them leave.
    if (scanDone_) {
      room_.notify_all();
    } else {
      room_.notify_one();
    }
    return true;
  }

  // The batch's records from the scan, about batchBytes of them; false
  // when the batch goes on to the end of the walk.
  bool cut(RecordBatch& batch) {
    RecordWalker& scanner = *scanner_;
    batch.start = scanner.state();
    const std::uint64_t from = scanner.offset();
    if (plan_.batchBytes >= input_.file.size() - std::min<std::uint64_t>(from, input_.file.size())) return false;
    if (from >= readAheadTo_ && from < input_.file.size()) {
      const std::uint64_t length = std::min(kReadAhead, input_.file.size() - from);
      platform::adviseWillNeed(input_.file.data() + from, length);
      readAheadTo_ = from + length / 2;
    }
    ShapeRecord record;
    while (scanner.next(record)) {
      if (scanner.offset() - from >= plan_.batchBytes) {
        batch.end = scanner.offset();
        return true;
      }
    }
    return false;
  }

  // The batch is done; the head of the window is merged while it is done,
  // by this thread if no other is the writer.
  void handIn(const BatchContext& context, std::exception_ptr error) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& done = slots_[context.slot()];
    done.done = true;
    done.error = error;
    // Nothing after the first failure counts; what comes before still does.
    if (error) {
      stopAfter(context.batch().index);
      wakeAll();
    }
    if (!context.hasTurn_) {
      if (writing_) return;  // the writer merges this batch when it reaches it
      writing_ = true;
    }
    while (nextMerge_ < nextClaim_ && slots_[slotOf(nextMerge_)].done) {
      Slot& head = slots_[slotOf(nextMerge_)];
      lock.unlock();
      merge(head);
      lock.lock();
      // A claimer waits for room only when the window was full; one waiting
      // for the scan is woken by the scan.
      if (!scanning_ && nextClaim_ == nextMerge_ + slots_.size()) room_.notify_one();
      ++nextMerge_;
    }
    writing_ = false;
    if (failedAt_.load(std::memory_order_relaxed) != UINT64_MAX) {
      wakeAll();
    } else {
      turn_.notify_all();
    }
  }

  void wakeAll() {
    room_.notify_all();
    turn_.notify_all();
  }

  // Merges the batch at the head, on the writer, unless the run stopped
  // before it; a failed batch or a merge that says stop ends the run there.
  void merge(const Slot& head) {
    if (stopped(head.batch.index)) return;
    bool go = false;
    if (head.error) {
      failure_ = head.error;
    } else {
      try {
        go = merge_(head.batch, slotOf(head.batch.index));
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    if (!go) stopAfter(head.batch.index);
  }

  void stopAfter(std::uint64_t batch) {
    std::uint64_t failed = failedAt_.load();
    while (batch < failed && !failedAt_.compare_exchange_weak(failed, batch)) {
    }
  }

  const BatchInput input_;
  const BatchPlan plan_;
  const std::function<void(BatchContext&)>& work_;
  const std::function<bool(const RecordBatch&, std::size_t)>& merge_;

  std::mutex mutex_;
  // Waking only the threads whose wait may be over: a notify_all on every
  // change wakes every idle worker at every batch.
  std::condition_variable room_;  // a claim may go on: the scan is free, the window has room
  std::condition_variable turn_;  // the head or the writer changed
  // The scan: its warnings are told again by the walk of each batch.
  NullWarningSink scanWarnings_;
  std::optional<RecordWalker> scanner_;
  bool scanning_ = false;
  bool scanDone_ = false;
  std::uint64_t readAheadTo_ = 0;
  // The window: batches [nextMerge_, nextClaim_) are claimed and not merged.
  std::vector<Slot> slots_;
  std::uint64_t nextClaim_ = 0;
  std::uint64_t nextMerge_ = 0;
  bool writing_ = false;  // some thread is the writer
  std::atomic<std::uint64_t> failedAt_{UINT64_MAX};
  std::exception_ptr failure_;  // the first in record order; set by the writer
};

bool BatchContext::takeTurn() { return hasTurn_ || run_.takeTurn(*this); }

void runRecordBatches(const BatchInput& input, const BatchPlan& plan, std::size_t slots,
                      const std::function<void(BatchContext&)>& work,
                      const std::function<bool(const RecordBatch&, std::size_t)>& merge) {
  BatchRun(input, plan, slots, work, merge).run();
}

}  // namespace quillmap
