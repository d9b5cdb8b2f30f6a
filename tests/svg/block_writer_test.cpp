/*
 * Tests a writer that gathers bytes in two blocks of 8192 and passes them to a sink, and the file
 * writer built on it. A recording sink notes the size of each call as well as the bytes, so the
 * tests can check when a block leaves and not just what comes out. A block leaves when its space
 * is needed again, or at flushAll or passThrough. The file tests use real files, /dev/full and a
 * pipe to see how failed writes are remembered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/Platform.h"
#include "support/TempDir.h"
#include "svg/BlockWriter.h"

namespace quillmap {

// The blocks behind a writer, which only the tests look at.
struct BlockWriterProbe {
  // current_ points at one of the writer's own blocks, so comparing addresses tells which one is
  // in use.
  static bool currentIsA(const BlockWriter& writer) { return writer.current_ == &writer.a_; }
  static std::size_t usedOfA(const BlockWriter& writer) { return writer.a_.used(); }
  static std::size_t conversionCapacity(const BlockWriter& writer) {
    return writer.conversionCapacity_;
  }
};

namespace {

using Counts = std::vector<std::size_t>;

// Records what reaches the sink: the count of every call, in order, and
// the bytes. The record may outlive the writer.
struct SinkRecord {
  // Calls with a count of 0 are recorded too; flushAll makes them for an empty block.
  Counts counts;
  std::string bytes;
};

// The record is held by reference, so it has to live at least as long as the writer.
class RecordingWriter final : public BlockWriter {
 public:
  explicit RecordingWriter(SinkRecord& record) : record_(record) {}

 private:
  void writeRaw(const std::uint8_t* bytes, std::size_t count) override {
    record_.counts.push_back(count);
    record_.bytes.append(reinterpret_cast<const char*>(bytes), count);
  }
  SinkRecord& record_;
};

// Distinct bytes, so that a misplaced block shows.
std::string pattern(std::size_t count, unsigned seed = 0) {
  std::string out(count, '\0');
  // The values repeat every 251 bytes, and 8192 is not a multiple of 251, so the same place in two
  // neighbouring blocks holds different bytes.
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>((i * 7 + seed) % 251);
  return out;
}

// Which counts reach the sink while writing and at flushAll, for writes
// around the block size.
TEST(BlockWriter, BlocksReachTheSinkWhenReusedOrFlushed) {
  struct Case {
    const char* name;
    std::vector<std::size_t> writes;
    Counts afterWrites;
    // Bytes must leave in the order they were written. Usually the partner block holds the older
    // ones and goes before the current block. When both are full, the current block is the older
    // one: it goes first, then its partner, and a call with 0 follows.
    Counts afterFlush;  // the calls flushAll adds
  };
  // A full block stays until its space is needed: 2 * 8192 bytes fill both blocks without a call,
  // and 10 more push the first one out. The small writes are 3 * 8192 / 64 + 1 = 385 pieces of 64
  // bytes, three blocks and 64 bytes in all, so two blocks leave early and the third waits for
  // flushAll.
  const Case cases[] = {
      {"nothing", {}, {}, {0, 0}},
      {"a few bytes", {10}, {}, {0, 10}},
      {"8191 then 1", {8191, 1}, {}, {8192, 0}},
      {"one block", {8192}, {}, {8192, 0}},
      {"8192 then 1", {8192, 1}, {}, {8192, 1}},
      {"two blocks in one call", {2 * 8192}, {}, {8192, 8192, 0}},
      {"two blocks and 10", {2 * 8192 + 10}, {8192}, {8192, 10}},
      {"two blocks, then 10", {2 * 8192, 10}, {8192}, {8192, 10}},
      {"three blocks", {3 * 8192}, {8192}, {8192, 8192, 0}},
      {"five blocks and 1", {5 * 8192 + 1}, {8192, 8192, 8192, 8192}, {8192, 1}},
      {"many small writes", std::vector<std::size_t>(3 * 8192 / 64 + 1, 64), {8192, 8192}, {8192, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SinkRecord record;
    RecordingWriter writer(record);
    std::string expected;
    for (std::size_t size : c.writes) {
      // Seeding with the offset reached so far makes the pieces differ, so that swapped pieces of
      // equal size would show.
      std::string piece = pattern(size, static_cast<unsigned>(expected.size()));
      writer.writeBytes(piece.data(), piece.size());
      expected += piece;
    }
    EXPECT_EQ(record.counts, c.afterWrites);
    writer.flushAll();
    Counts all = c.afterWrites;
    all.insert(all.end(), c.afterFlush.begin(), c.afterFlush.end());
    EXPECT_EQ(record.counts, all);
    EXPECT_EQ(record.bytes, expected);
    EXPECT_EQ(writer.totalWritten(), expected.size());

    // Both blocks are empty again: a second flushAll passes nothing.
    record.counts.clear();
    writer.flushAll();
    EXPECT_EQ(record.counts, (Counts{0, 0}));
  }
}

TEST(BlockWriter, SwitchesToThePartnerWhenABlockFills) {
  SinkRecord record;
  RecordingWriter writer(record);
  std::string bytes = pattern(8191);
  writer.writeBytes(bytes.data(), bytes.size());
  EXPECT_TRUE(BlockWriterProbe::currentIsA(writer));
  // The switch comes with the byte that fills the block, 8191 + 1 = 8192, and not with the write
  // after it.
  writer.writeBytes("x", 1);
  EXPECT_FALSE(BlockWriterProbe::currentIsA(writer));  // A is full, B is current
  EXPECT_TRUE(record.counts.empty());

  // Two blocks in one call come back to A, full.
  SinkRecord second;
  RecordingWriter again(second);
  bytes = pattern(2 * 8192);
  again.writeBytes(bytes.data(), bytes.size());
  EXPECT_TRUE(BlockWriterProbe::currentIsA(again));
  // A is current although it is full. Its old bytes have to go out before it can take another one,
  // and that happens only at the next write or flush.
  EXPECT_EQ(BlockWriterProbe::usedOfA(again), 8192u);
  EXPECT_TRUE(second.counts.empty());
}

TEST(BlockWriter, ConversionStorageGrowsOnlyWhenFourTimesTheCountExceedsIt) {
  SinkRecord record;
  RecordingWriter writer(record);
  writer.writeText(u"", 0);
  EXPECT_EQ(BlockWriterProbe::conversionCapacity(writer), 0u);  // nothing allocated
  writer.writeText(std::u16string(1, u'a'));
  EXPECT_EQ(BlockWriterProbe::conversionCapacity(writer), 204u);
  // Tries the limit from both sides: 4 * 51 = 204 just fits, while 4 * 52 = 208 does not and
  // raises the capacity to 408.
  writer.writeText(std::u16string(51, u'b'));
  EXPECT_EQ(BlockWriterProbe::conversionCapacity(writer), 204u);
  writer.writeText(std::u16string(52, u'c'));
  EXPECT_EQ(BlockWriterProbe::conversionCapacity(writer), 408u);
  writer.writeText(std::u16string(1, u'd'));
  EXPECT_EQ(BlockWriterProbe::conversionCapacity(writer), 408u);  // never shrinks
  writer.flushAll();
  EXPECT_EQ(record.bytes, "a" + std::string(51, 'b') + std::string(52, 'c') + "d");
}

TEST(BlockWriter, TextIsConvertedToUtf8) {
  SinkRecord record;
  RecordingWriter writer(record);
  writer.writeText(u"\u00E9");
  writer.writeText(u"\U0001F600");
  // It has no UTF-8 form, so U+FFFD is written in its place, the bytes EF BF BD.
  writer.writeText(u"\xD800");  // a lone surrogate
  writer.writeAscii("<g/>");
  writer.flushAll();
  EXPECT_EQ(record.bytes, "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD<g/>");
}

TEST(BlockWriter, DestroyingWithoutFlushAllLosesTheBytes) {
  SinkRecord record;
  {
    RecordingWriter writer(record);
    // These 8292 bytes fill one block and begin the other, so both hold data when the writer goes.
    // A base class destructor can no longer reach the derived writeRaw, which is why flushAll must
    // be called while the writer is still whole.
    std::string bytes = pattern(8192 + 100);
    writer.writeBytes(bytes.data(), bytes.size());
    writer.writeText(u"abc");
  }
  EXPECT_TRUE(record.counts.empty());
  EXPECT_TRUE(record.bytes.empty());
}

// UTF-8 of one code point, written out by hand.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // U+1F600 gives F0, then 0x80 | 0x1F = 9F, 0x80 | 0x18 = 98, and 80.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Random text of about `units` UTF-16 units, with its UTF-8 form.
void randomText(std::mt19937& random, std::size_t units, std::u16string& text, std::string& utf8) {
  std::uniform_int_distribution<int> kind(0, 9);
  // The length may exceed units by one when the last character takes a surrogate pair. The UTF-8
  // form is added to what utf8 already holds.
  while (text.size() < units) {
    char32_t c;
    // Six of the ten kinds are ASCII. The other ranges leave out D800 to DFFF, because a lone
    // surrogate would come out as U+FFFD and not match the expected bytes.
    switch (kind(random)) {
      case 0: c = std::uniform_int_distribution<char32_t>(0x80, 0x7FF)(random); break;
      case 1: c = std::uniform_int_distribution<char32_t>(0x800, 0xD7FF)(random); break;
      case 2: c = std::uniform_int_distribution<char32_t>(0xE000, 0xFFFF)(random); break;
      case 3: c = std::uniform_int_distribution<char32_t>(0x10000, 0x10FFFF)(random); break;
      default: c = std::uniform_int_distribution<char32_t>(0, 0x7F)(random); break;
    }
    if (c >= 0x10000) {
      // For U+1F600 the rest is 0xF600: its upper bits, 0x3D, give D83D and its low ten bits,
      // 0x200, give DE00.
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(c);
    }
    appendUtf8(utf8, c);
  }
}

// Random sequences of writes of random sizes come out as their plain
// concatenation; outside flushAll only whole blocks reach the sink, and a
// block is passed on only when it is about to be reused.
TEST(BlockWriter, OutputIsTheConcatenationOfTheWrites) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> size(0, 30000);
    std::uniform_int_distribution<int> op(0, 20);
    // Small writes are the common case; some seeds use only them.
    const std::size_t maxSmall = seed % 2 ? 30000 : 40;

    // The test sets flushing around each flushAll, so that writeRaw can tell those calls, which
    // may have any size, from the ones a plain write causes.
    struct FlushAware : SinkRecord {
      bool flushing = false;
      std::size_t outsideFlush = 0;
      std::size_t wrongSize = 0;
    };
    FlushAware record;
    class Writer final : public BlockWriter {
     public:
      explicit Writer(FlushAware& r) : r_(r) {}

     private:
      void writeRaw(const std::uint8_t* bytes, std::size_t count) override {
        r_.counts.push_back(count);
        r_.bytes.append(reinterpret_cast<const char*>(bytes), count);
        if (!r_.flushing) {
          ++r_.outsideFlush;
          if (count != kBlockSize) ++r_.wrongSize;
        }
      }
      FlushAware& r_;
    } writer(record);

    std::string expected;
    for (int step = 0; step < 120; ++step) {
      std::size_t sinkBefore = record.bytes.size();
      // With the limit of 40, nearly every draw is cut to exactly 40, so the blocks fill in small
      // steps.
      std::size_t n = std::min(size(random), maxSmall);
      int choice = op(random);
      if (choice < 10) {
        std::string bytes = pattern(n, static_cast<unsigned>(random()));
        writer.writeBytes(bytes.data(), bytes.size());
        expected += bytes;
      } else if (choice < 20) {
        std::u16string text;
        // Adds the UTF-8 form straight to expected, so nothing is appended after writeText.
        randomText(random, n, text, expected);
        writer.writeText(text);
      } else {
        record.flushing = true;
        writer.flushAll();
        record.flushing = false;
        ASSERT_EQ(record.bytes, expected);
      }
      // What has arrived must be the beginning of the expected output after every step, not just
      // at the end.
      ASSERT_EQ(expected.compare(0, record.bytes.size(), record.bytes), 0) << "step " << step;
      std::size_t pending = expected.size() - record.bytes.size();
      // The bytes still missing from the sink can only be in the two blocks.
      ASSERT_LE(pending, 2 * kBlockSize) << "step " << step;
      // When a write has just reused a block, the other block is full and the reused one holds at
      // least one byte, so more than one block is pending. Choice 20 is flushAll, which empties
      // both, and is left out here.
      if (record.bytes.size() > sinkBefore && choice < 20) {
        // A block went out only because the write needed it again.
        ASSERT_GT(pending, kBlockSize) << "step " << step;
      }
    }
    record.flushing = true;
    writer.flushAll();
    EXPECT_EQ(record.bytes.size(), expected.size());
    EXPECT_TRUE(record.bytes == expected);
    EXPECT_EQ(record.wrongSize, 0u) << "of " << record.outsideFlush << " writes outside flushAll";
    EXPECT_EQ(writer.totalWritten(), static_cast<std::uint32_t>(expected.size()));
  }
}

TEST(FileBlockWriter, StartsOkOnlyWithAHandle) {
  EXPECT_FALSE(FileBlockWriter(platform::kNoHandle).succeeded());
  EXPECT_FALSE(FileBlockWriter(platform::kNoHandle).allWritesOk());
  testing::TempDir dir;
  platform::Handle file = platform::openFile(dir.file("out").c_str(), platform::OpenMode::WriteTruncate);
  ASSERT_TRUE(platform::isValid(file));
  {
    FileBlockWriter writer(file);
    EXPECT_TRUE(writer.succeeded());
    writer.writeAscii("hello");
    writer.flushAll();
    EXPECT_TRUE(writer.allWritesOk());
  }
  // The writer does not close the handle: it is still open after the writer is gone, and closing
  // it is up to the test.
  EXPECT_TRUE(platform::closeHandle(file));
  EXPECT_EQ(testing::readFile(dir.file("out")), "hello");
}

TEST(FileBlockWriter, FullDiskIsReported) {
  // On Linux, every write to /dev/full fails with ENOSPC, which gives a full disk without filling
  // one.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  platform::Handle full = platform::openFile("/dev/full", platform::OpenMode::WriteTruncate);
  ASSERT_TRUE(platform::isValid(full));
  {
    FileBlockWriter writer(full);
    writer.flushAll();  // empty blocks are not written at all
    EXPECT_TRUE(writer.succeeded());
    // Three blocks in one call need the space of the first again, so the error shows before any
    // flushAll.
    std::string bytes = pattern(3 * 8192);
    writer.writeBytes(bytes.data(), bytes.size());  // one block reaches the disk
    EXPECT_FALSE(writer.succeeded());
    EXPECT_FALSE(writer.allWritesOk());
    EXPECT_EQ(writer.firstError(), static_cast<platform::ErrorCode>(ENOSPC));
    writer.flushAll();
    EXPECT_FALSE(writer.allWritesOk());
  }
  platform::closeHandle(full);
}

// What the blocks hold goes on first, then the bytes passed through, whole.
TEST(BlockWriter, PassThroughFollowsWhatTheBlocksHold) {
  SinkRecord record;
  RecordingWriter writer(record);
  const std::string first = pattern(8192 + 100, 1);
  const std::string through = pattern(50000, 2);
  writer.writeBytes(first.data(), first.size());
  writer.passThrough(through.data(), through.size());
  writer.writeAscii("end");
  writer.flushAll();
  EXPECT_EQ(record.bytes, first + through + "end");
  // The first 8292 bytes lie as 8192 and 100 in the two blocks. Both go out, then the 50000 bytes
  // in a single call. The last flushAll finds one empty block and the 3 bytes of "end".
  EXPECT_EQ(record.counts, (Counts{8192, 100, 50000, 0, 3}));
  EXPECT_EQ(writer.totalWritten(), first.size() + through.size() + 3);
}

// Gathered writes give the same file, in writes of up to the gathered size
// and large pieces on their own.
TEST(FileBlockWriter, GatheredWritesGiveTheSameFile) {
  testing::TempDir dir;
  platform::Handle file = platform::openFile(dir.file("out").c_str(), platform::OpenMode::WriteTruncate);
  ASSERT_TRUE(platform::isValid(file));
  std::string expected;
  {
    FileBlockWriter writer(file, 8 * 8192);
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> sizes(0, 3000);
    for (int i = 0; i < 200; ++i) {
      const std::string piece = pattern(sizes(random), static_cast<unsigned>(i));
      // True for i = 49, 99, 149 and 199. The large piece goes in ahead of the small one of the
      // same round, so any mix-up between the two ways of writing would change the file.
      if (i % 50 == 49) {
        const std::string large = pattern(40000, static_cast<unsigned>(i));
        writer.passThrough(large.data(), large.size());
        expected += large;
      }
      writer.writeBytes(piece.data(), piece.size());
      expected += piece;
    }
    writer.flushAll();
    EXPECT_TRUE(writer.allWritesOk());
  }
  EXPECT_TRUE(platform::closeHandle(file));
  EXPECT_EQ(testing::readFile(dir.file("out")), expected);
}

TEST(FileBlockWriter, GatheredWritesReportAFullDisk) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  platform::Handle full = platform::openFile("/dev/full", platform::OpenMode::WriteTruncate);
  ASSERT_TRUE(platform::isValid(full));
  {
    // The 24576 bytes written stay far below this gathering size, so the error cannot show before
    // flushAll. The result has to be asked for after it.
    FileBlockWriter writer(full, 1u << 20);
    std::string bytes = pattern(3 * 8192);
    writer.writeBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(writer.allWritesOk());  // still gathered
    writer.flushAll();
    EXPECT_FALSE(writer.allWritesOk());
    EXPECT_EQ(writer.firstError(), static_cast<platform::ErrorCode>(ENOSPC));
  }
  platform::closeHandle(full);
}

// Bytes formatted in place through room() and commit() reach the sink in
// the very calls that writeBytes of the same bytes makes.
TEST(BlockWriter, InPlaceWritesMatchWriteBytes) {
  std::mt19937 random(5150);
  std::uniform_int_distribution<std::size_t> sizes(0, 64);
  SinkRecord viaBytes, inPlace;
  {
    RecordingWriter a(viaBytes), b(inPlace);
    int placed = 0;
    for (int i = 0; i < 5000; ++i) {
      const std::size_t n = sizes(random);
      const std::string piece = pattern(n, static_cast<unsigned>(i));
      a.writeBytes(piece.data(), n);
      // Asks for the 64 bytes a piece may need at most, not for n. A null result means that the
      // piece has to go through writeBytes. commit() takes the end of what was really written, so
      // using less than the room asked for is fine.
      if (char* at = b.room(64)) {
        std::copy(piece.begin(), piece.end(), at);
        b.commit(at + n);
        ++placed;
      } else {
        b.writeBytes(piece.data(), n);
      }
      // Comparing after each piece shows a block that leaves too early or too late at the very
      // piece where it happens.
      ASSERT_EQ(inPlace.counts, viaBytes.counts) << "after piece " << i;
    }
    // Makes sure that the in-place path did most of the work; if room() kept refusing, the
    // comparison would hold without testing it.
    EXPECT_GT(placed, 4000);
    a.flushAll();
    b.flushAll();
  }
  EXPECT_EQ(inPlace.counts, viaBytes.counts);
  EXPECT_EQ(inPlace.bytes, viaBytes.bytes);
}

#ifndef _WIN32
// A failed write is not hidden by a later one that succeeds. A pipe whose
// reader goes away fails; a new reader makes writes succeed again.
TEST(FileBlockWriter, FailureIsKeptAfterALaterSuccess) {
  testing::TempDir dir;
  std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for writing would wait for a reader, so the reader comes first. O_NONBLOCK lets
  // it open although no writer is there yet.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  platform::Handle pipe = platform::openFile(fifo.c_str(), platform::OpenMode::WriteTruncate);
  ASSERT_TRUE(platform::isValid(pipe));
  ::close(reader);

  // Writing to a pipe without a reader raises SIGPIPE, which by default ends the program. With the
  // signal ignored, the write fails with EPIPE instead. The earlier handler is put back after the
  // writer is gone.
  auto previous = std::signal(SIGPIPE, SIG_IGN);
  {
    FileBlockWriter writer(pipe);
    writer.writeAscii("lost");
    writer.flushAll();
    EXPECT_FALSE(writer.succeeded());
    EXPECT_FALSE(writer.allWritesOk());
    EXPECT_EQ(writer.firstError(), static_cast<platform::ErrorCode>(EPIPE));

    reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    writer.writeAscii("kept");
    writer.flushAll();
    // succeeded() follows the latest write and recovers, while allWritesOk() and firstError() keep
    // the failure.
    EXPECT_TRUE(writer.succeeded());
    EXPECT_FALSE(writer.allWritesOk());
    EXPECT_EQ(writer.firstError(), static_cast<platform::ErrorCode>(EPIPE));
  }
  std::signal(SIGPIPE, previous);
  char received[16] = {};
  // Four bytes and no more: the text of the failed write is not sent again with the later one.
  EXPECT_EQ(::read(reader, received, sizeof received), 4);
  EXPECT_EQ(std::string(received, 4), "kept");
  ::close(reader);
  platform::closeHandle(pipe);
}
#endif

}  // namespace
}  // namespace quillmap
