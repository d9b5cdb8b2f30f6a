// The document as one gzip stream, compressed on several threads as pigz
// does: the bytes are cut into blocks of a fixed size, each deflated on its
// own with the last 32 KiB before it as its dictionary and ended with a sync
// flush, so that the pieces join into one deflate stream; their CRCs are
// combined. The stream depends on the level alone, not on the threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "svg/BlockWriter.h"

namespace quillmap {

// What the command line asks of the output's compression.
struct GzipOptions {
  bool gzip = false;  // also for a document named *.svgz
  int level = 6;      // 1 to 9
};

class GzipBlockWriter final : public BlockWriter {
 public:
  // The uncompressed bytes a block holds.
  static constexpr std::size_t kBlockBytes = 128 * 1024;

  // Writes the stream to `out`; `threads` of 0 or 1 compress on the
  // caller's thread.
  GzipBlockWriter(BlockWriter& out, int level, unsigned threads);
  ~GzipBlockWriter() override;

  // Ends the stream: flushes what is held, writes the trailer and flushes
  // `out`. Throws Failure when zlib fails (no memory).
  void finish();

 protected:
  void writeRaw(const std::uint8_t* bytes, std::size_t count) override;

 private:
  struct Job {
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> dictionary;
    std::vector<std::uint8_t> output;  // kept at its size between blocks
    std::size_t outputSize = 0;
    std::uint32_t crc = 0;
    bool last = false;
    bool done = false;
    std::exception_ptr error;
  };
  class Deflater;

  void submit(bool last);
  // Writes the finished jobs at the head; with `all`, waits for every job.
  void drain(bool all);
  void work();
  // Deflates on the writer's thread a block no worker has started yet;
  // false when there is none. Called with the lock held, returns with it.
  bool help(std::unique_lock<std::mutex>& lock);

  BlockWriter& out_;
  int level_;
  std::unique_ptr<Deflater> inline_;  // without workers, or when the writer helps them
  std::vector<std::uint8_t> block_;
  std::vector<std::uint8_t> window_;  // the last 32 KiB written
  std::uint32_t crc_ = 0;
  std::uint64_t size_ = 0;
  bool finished_ = false;

  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable jobDone_;
  std::deque<std::unique_ptr<Job>> pending_;  // in stream order
  std::deque<Job*> waiting_;                  // not started yet
  std::vector<std::unique_ptr<Job>> spare_;   // written, their buffers kept for reuse
  std::size_t maxPending_ = 1;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quillmap
