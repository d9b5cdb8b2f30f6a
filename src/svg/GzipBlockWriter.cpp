/*
 * Bytes gather in block_ until submit makes a job of them, and drain writes the compressed jobs to
 * out_ in stream order. pending_ owns the jobs under way; with workers, waiting_ also points to
 * those not yet started, which a worker or the writer's own thread takes. mutex_ guards both
 * queues, stopping_ and the done flags of queued jobs, while block_, window_, spare_, crc_ and
 * size_ belong to the writer's thread alone. finish has to be called to end the stream, as the
 * destructor only stops the workers.
 */
#include "svg/GzipBlockWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <zlib.h>

#include "diag/Failure.h"

namespace quillmap {

namespace {

// Deflate cannot refer back further than this, so a longer dictionary would gain nothing.
constexpr std::size_t kWindowBytes = 32 * 1024;

// A fixed header: no name, no time, "unknown" system, so that the bytes do
// not depend on when or where the document was made.
constexpr std::uint8_t kHeader[] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 255};

// Low byte first, as gzip's trailer wants it: 0x12345678 becomes 78 56 34 12.
void put32(std::uint8_t* p, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(x >> (8 * i));
}

}  // namespace

// One deflate state, reset for each block.
class GzipBlockWriter::Deflater {
 public:
  explicit Deflater(int level) {
    // Negative window bits make zlib leave out its own header and checksum, which would otherwise
    // stand between the blocks.
    if (deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw Failure("cannot compress the document: zlib has no memory");
    }
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void run(Job& job) {
    job.crc = static_cast<std::uint32_t>(crc32_z(0, job.input.data(), job.input.size()));
    // Keeps the memory and the level but forgets the previous block; the dictionary has to come
    // after it and before the first deflate.
    deflateReset(&stream_);
    if (!job.dictionary.empty()) {
      deflateSetDictionary(&stream_, job.dictionary.data(), static_cast<uInt>(job.dictionary.size()));
    }
    // The bound, and room for the sync flush's empty block; a reused
    // buffer is not cleared again.
    const std::size_t bound = deflateBound(&stream_, static_cast<uLong>(job.input.size())) + 16;
    if (job.output.size() < bound) job.output.resize(bound);
    stream_.next_in = job.input.data();
    stream_.avail_in = static_cast<uInt>(job.input.size());
    stream_.next_out = job.output.data();
    stream_.avail_out = static_cast<uInt>(job.output.size());
    // A sync flush ends on a whole byte without closing the stream, so the next block's bytes can
    // follow directly; only the last job closes it.
    const int flush = job.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      const int status = deflate(&stream_, flush);
      if (status == Z_STREAM_ERROR) throw Failure("cannot compress the document: zlib failed");
      // After a sync flush, a full buffer may mean that zlib still holds output; room left over
      // means it has given everything.
      if (job.last ? status == Z_STREAM_END : stream_.avail_out != 0) break;
      // Never with the bound above; kept so that no block is cut short.
      const std::size_t used = job.output.size() - stream_.avail_out;
      job.output.resize(job.output.size() * 2);
      stream_.next_out = job.output.data() + used;
      stream_.avail_out = static_cast<uInt>(job.output.size() - used);
    }
    job.outputSize = job.output.size() - stream_.avail_out;
  }

 private:
  z_stream stream_{};
};

GzipBlockWriter::GzipBlockWriter(BlockWriter& out, int level, unsigned threads)
    : out_(out), level_(level) {
  block_.reserve(kBlockBytes);
  if (threads <= 1) {
    inline_ = std::make_unique<Deflater>(level);
  } else {
    // Enough blocks ahead to keep every worker busy while the head is written.
    maxPending_ = 2 * std::size_t{threads};
    for (unsigned i = 0; i < threads; ++i) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        // Fewer threads than asked for will do; with none at all the caller's thread compresses.
        break;
      }
    }
    if (workers_.empty()) inline_ = std::make_unique<Deflater>(level);
  }
  out_.writeBytes(kHeader, sizeof kHeader);
}

GzipBlockWriter::~GzipBlockWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void GzipBlockWriter::work() {
  std::unique_ptr<Deflater> deflater;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    workReady_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    // The job stays alive without the lock: drain releases it from pending_ only once done is set.
    Job* job = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    try {
      if (!deflater) deflater = std::make_unique<Deflater>(level_);
      deflater->run(*job);
    } catch (...) {
      // Leaving the thread, the exception would end the program; drain throws it again on the
      // writer's thread.
      job->error = std::current_exception();
    }
    lock.lock();
    job->done = true;
    jobDone_.notify_all();
  }
}

void GzipBlockWriter::writeRaw(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const std::size_t taken = std::min(count, kBlockBytes - block_.size());
    block_.insert(block_.end(), bytes, bytes + taken);
    bytes += taken;
    count -= taken;
    if (block_.size() == kBlockBytes) submit(false);
  }
}

void GzipBlockWriter::submit(bool last) {
  std::unique_ptr<Job> job;
  if (spare_.empty()) {
    job = std::make_unique<Job>();
  } else {
    job = std::move(spare_.back());
    spare_.pop_back();
  }
  // Taken before the window moves on: the dictionary is what precedes this block, empty for the
  // first.
  job->dictionary.assign(window_.begin(), window_.end());
  job->last = last;
  job->done = false;
  job->error = nullptr;
  // The next block's dictionary: the last 32 KiB of this one.
  const std::size_t keep = std::min(block_.size(), kWindowBytes);
  if (keep == kWindowBytes) {
    window_.assign(block_.end() - static_cast<std::ptrdiff_t>(keep), block_.end());
  } else {
    window_.insert(window_.end(), block_.begin(), block_.end());
    if (window_.size() > kWindowBytes) {
      window_.erase(window_.begin(), window_.end() - static_cast<std::ptrdiff_t>(kWindowBytes));
    }
  }
  // The block goes with the job; the job's old buffer holds the next one.
  job->input.swap(block_);
  block_.clear();
  block_.reserve(kBlockBytes);
  if (workers_.empty()) {
    inline_->run(*job);
    job->done = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(std::move(job));
    }
  } else {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The plain pointer goes first, since the move below leaves job null.
      waiting_.push_back(job.get());
      pending_.push_back(std::move(job));
    }
    workReady_.notify_one();
  }
  drain(false);
}

void GzipBlockWriter::drain(bool all) {
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (pending_.empty()) return;
      // With 4 threads asked for, maxPending_ is 8, so a ninth job makes the writer wait for the
      // head, which bounds the memory held.
      if (all || pending_.size() > maxPending_) {
        // Rather than sleep until the head is done, deflate what no worker
        // has taken yet: the writer's thread is otherwise idle.
        while (!pending_.front()->done && help(lock)) {
        }
        jobDone_.wait(lock, [this] { return pending_.front()->done; });
      } else if (!pending_.front()->done) {
        return;
      }
      job = std::move(pending_.front());
      pending_.pop_front();
    }
    if (job->error) std::rethrow_exception(job->error);
    crc_ = static_cast<std::uint32_t>(
        crc32_combine(crc_, job->crc, static_cast<z_off_t>(job->input.size())));
    size_ += job->input.size();
    out_.writeBytes(job->output.data(), job->outputSize);
    if (spare_.size() <= maxPending_) spare_.push_back(std::move(job));
  }
}

bool GzipBlockWriter::help(std::unique_lock<std::mutex>& lock) {
  if (waiting_.empty()) return false;
  Job* job = waiting_.front();
  waiting_.pop_front();
  lock.unlock();
  try {
    if (!inline_) inline_ = std::make_unique<Deflater>(level_);
    inline_->run(*job);
  } catch (...) {
    job->error = std::current_exception();
  }
  lock.lock();
  // No notification: only the writer's thread, this one, waits on jobDone_.
  job->done = true;
  return true;
}

void GzipBlockWriter::finish() {
  if (finished_) return;
  finished_ = true;
  flushAll();
  // Sent even when block_ is empty, as after exactly 128 KiB, because this job closes the deflate
  // stream.
  submit(true);
  drain(true);
  std::uint8_t trailer[8];
  put32(trailer, crc_);
  // gzip keeps the size modulo 2^32: 5 GiB is stored as 1 GiB.
  put32(trailer + 4, static_cast<std::uint32_t>(size_));
  out_.writeBytes(trailer, sizeof trailer);
  out_.flushAll();
}

}  // namespace quillmap
