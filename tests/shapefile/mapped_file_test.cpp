/*
 * Opens real files in a temporary folder through MappedFile and checks the view, the sizes, the
 * handles and what is left on disk. A read-only open maps a file as it is, while a read-write open
 * lengthens it to whole granules and reserves address space behind the view. Closing cuts a
 * read-write file back to where `end` stands, but not below its length at the open. Many tests
 * therefore hold the object in an inner block, so that its destructor closes the file before the
 * content is read back. The helpers compare the view with the file and check that a failed open
 * leaves the object closed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Platform.h"
#include "shapefile/MappedFile.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The step to which the mapped and reserved sizes are rounded. The expected sizes below are
// written as multiples of it.
constexpr std::int32_t kGranule = 65536;

// Asks the file system, not the mapping, so during a read-write open it shows the lengthened file.
std::uint64_t lengthOf(const std::string& path) { return std::filesystem::file_size(path); }

// Bytes that differ from one position to the next, so a shifted or partly
// zeroed copy does not compare equal.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  // The `i / 256` term keeps the sequence from repeating every 256 bytes: position 0 holds 7,
  // position 1 holds 138, and position 256 holds 8 instead of 7 again.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 256 + 7) & 0xFF);
  return s;
}

// Reads no more than `n` bytes, so that the files of about 2 GB below need not be loaded whole. A
// shorter file gives a shorter string, cut to what was read.
std::string firstBytes(const std::string& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<std::size_t>(in.gcount()));
  return s;
}

// Copies from `begin` to `end` and leaves out the writable room between `end` and `limit`, so the
// result is the file's content and not its padding.
std::string viewText(const MappedFile& file) {
  return {reinterpret_cast<const char*>(file.begin), static_cast<std::size_t>(file.end - file.begin)};
}

// Closed means that both handles and all three pointers are reset together. The size fields are
// not part of this check.
void expectClosed(const MappedFile& file) {
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.fileHandle, platform::kNoHandle);
  EXPECT_EQ(file.mappingHandle, platform::kNoHandle);
  EXPECT_EQ(file.begin, nullptr);
  EXPECT_EQ(file.end, nullptr);
  EXPECT_EQ(file.limit, nullptr);
}

// The system's code of a failed open, or 0 when it did not throw.
platform::ErrorCode openError(MappedFile& file, const std::string& path, bool readOnly,
                              std::int32_t reserveBytes) {
  // Only OpenFailure is turned into a code; another exception goes on to the test framework and
  // fails the test.
  try {
    file.open(path.c_str(), readOnly, reserveBytes);
  } catch (const OpenFailure& failure) {
    // The message must match the one openFailure builds from the same path and code, so each
    // failing open in these tests checks the wording too.
    EXPECT_EQ(failure.what(), openFailure(path, failure.code()));
    return failure.code();
  }
  return 0;
}

TEST(MappedFileReadOnly, MissingFileThrowsNotFoundAndStaysClosed) {
  TempDir dir;
  MappedFile file;
  EXPECT_EQ(openError(file, dir.file("missing.shp"), true, 50000000), platform::kFileNotFoundError);
  expectClosed(file);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing.shp")));
}

TEST(MappedFileReadOnly, EmptyFileThrowsAndStaysClosed) {
  TempDir dir;
  writeFile(dir.file("empty.shp"), "");
  MappedFile file;
  EXPECT_EQ(openError(file, dir.file("empty.shp"), true, 50000000), platform::kEmptyFileError);
  expectClosed(file);
  // Nothing stays held: the object opens another file afterwards.
  writeFile(dir.file("one.shp"), "x");
  file.open(dir.file("one.shp").c_str(), true, 0);
  EXPECT_EQ(viewText(file), "x");
}

TEST(MappedFileReadOnly, MapsTheWholeFileAndLeavesItAsItWas) {
  TempDir dir;
  const std::string content = pattern(1000);
  writeFile(dir.file("a.shp"), content);
  {
    MappedFile file;
    file.open(dir.file("a.shp").c_str(), true, 50000000);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.end - file.begin, 1000);
    // `limit` stays null in an open read-only view, since there is no room to grow into. It cannot
    // serve as a sign that the object is open.
    EXPECT_EQ(file.limit, nullptr);
    EXPECT_EQ(viewText(file), content);
    EXPECT_EQ(file.bytes().size(), 1000u);
    // The read-only mode never touches the sizes.
    EXPECT_EQ(file.reservedSize, 0);
    EXPECT_EQ(file.mappedSize, 0);
    EXPECT_EQ(file.fileSize, 0);
    file.close();
    expectClosed(file);
  }
  EXPECT_EQ(readFile(dir.file("a.shp")), content);
}

// A second open returns without an error and without looking at the path: even the missing file
// gives 0. Handles and pointers are compared one by one, because a remapping of the same file
// would still show the same text.
TEST(MappedFile, OpenOnAnOpenObjectChangesNothing) {
  TempDir dir;
  writeFile(dir.file("a.shp"), pattern(1000));
  writeFile(dir.file("b.shp"), "other");
  for (bool firstReadOnly : {true, false}) {
    SCOPED_TRACE(firstReadOnly ? "held read-only" : "held read-write");
    MappedFile file;
    file.open(dir.file("a.shp").c_str(), firstReadOnly, 0);
    const auto handle = file.fileHandle;
    const auto mapping = file.mappingHandle;
    const auto* begin = file.begin;
    const auto* end = file.end;
    const auto* limit = file.limit;
    // Neither another file, nor a missing one, nor the other mode is opened.
    EXPECT_EQ(openError(file, dir.file("b.shp"), true, 0), 0u);
    EXPECT_EQ(openError(file, dir.file("missing.shp"), true, 0), 0u);
    EXPECT_EQ(openError(file, dir.file("b.shp"), !firstReadOnly, 0), 0u);
    EXPECT_EQ(file.fileHandle, handle);
    EXPECT_EQ(file.mappingHandle, mapping);
    EXPECT_EQ(file.begin, begin);
    EXPECT_EQ(file.end, end);
    EXPECT_EQ(file.limit, limit);
    EXPECT_EQ(viewText(file), pattern(1000));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.shp")));
  }
  // Read after both objects are gone, so a length changed by the read-write round and not restored
  // would show here.
  EXPECT_EQ(readFile(dir.file("a.shp")), pattern(1000));
  EXPECT_EQ(readFile(dir.file("b.shp")), "other");
}

TEST(MappedFile, CloseOnAClosedObjectIsHarmless) {
  TempDir dir;
  writeFile(dir.file("a.shp"), "abc");
  MappedFile never;
  never.close();
  expectClosed(never);

  MappedFile file;
  file.open(dir.file("a.shp").c_str(), true, 0);
  file.close();
  file.close();  // and the destructor once more
  expectClosed(file);
  EXPECT_EQ(readFile(dir.file("a.shp")), "abc");
}

// An empty file still gets one whole granule mapped, so there is something to write to. The
// requested 50000000 bytes are 762.9 granules, which rounds up to 763.
TEST(MappedFileReadWrite, NewFileGrowsWhileOpenAndIsCutBackToEmpty) {
  TempDir dir;
  const std::string path = dir.file("new.bin");
  {
    MappedFile file;
    file.open(path.c_str(), false, 50000000);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.fileSize, 0);
    EXPECT_EQ(file.mappedSize, kGranule);
    EXPECT_EQ(file.reservedSize, 763 * kGranule);
    EXPECT_EQ(file.end, file.begin);
    EXPECT_EQ(file.limit, file.begin + kGranule);
    // The file on disk is as long as the mapping while it is open, though its content is still
    // empty.
    EXPECT_EQ(lengthOf(path), std::uint64_t(kGranule));
    // The whole view is writable, up to the byte before `limit`.
    file.begin[0] = 1;
    // These writes do not move `end`, so the close treats them as unused room and the file ends up
    // with length 0.
    file.begin[kGranule - 1] = 2;
  }
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(lengthOf(path), 0u);
}

struct SizeCase {
  std::uint64_t length;
  std::int32_t mappedSize;
};

// A length that is already a multiple of 65536 gets no extra granule, while one byte more does:
// 65536 maps 65536 bytes and 65537 maps 131072. The file is that long only while it is open.
TEST(MappedFileReadWrite, MappedSizeIsTheLengthRoundedUpAndTheLengthIsRestored) {
  const SizeCase cases[] = {
      {1, kGranule},
      {1000, kGranule},
      {65535, kGranule},
      {65536, kGranule},
      {65537, 2 * kGranule},
      {3 * 65536 + 10, 4 * kGranule},
  };
  TempDir dir;
  for (const SizeCase& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    std::string name = "f";
    name += std::to_string(c.length);
    const std::string path = dir.file(name);
    const std::string content = pattern(static_cast<std::size_t>(c.length));
    writeFile(path, content);
    {
      MappedFile file;
      file.open(path.c_str(), false, 0);
      ASSERT_TRUE(file.isOpen());
      EXPECT_EQ(file.fileSize, static_cast<std::int32_t>(c.length));
      EXPECT_EQ(file.mappedSize, c.mappedSize);
      // With nothing asked for, the reservation is still one granule larger than the mapping.
      EXPECT_EQ(file.reservedSize, c.mappedSize + kGranule);
      EXPECT_EQ(file.end - file.begin, static_cast<std::ptrdiff_t>(c.length));
      EXPECT_EQ(file.limit - file.begin, c.mappedSize);
      EXPECT_EQ(viewText(file), content);
      EXPECT_EQ(lengthOf(path), std::uint64_t(c.mappedSize));
    }
    EXPECT_EQ(readFile(path), content);
  }
}

struct ReserveCase {
  std::int32_t reserveBytes;
  std::int32_t reservedSize;
};

// The request is rounded up to a granule and used only if it then exceeds the mapping; otherwise
// the reservation is the mapping plus one granule. For example, 196609 rounds up to 262144, which
// is above 131072 and is kept, while 131071 rounds to 131072 and gives 196608.
TEST(MappedFileReadWrite, ReservedSizeRoundsUpAndAlwaysExceedsTheMapping) {
  // A 65537-byte file: mappedSize is 131072.
  const std::int32_t mapped = 2 * kGranule;
  const ReserveCase cases[] = {
      {0, mapped + kGranule},
      {-1, mapped + kGranule},
      {INT_MIN, mapped + kGranule},
      {1, mapped + kGranule},
      {mapped - 1, mapped + kGranule},  // rounds up to exactly mappedSize
      {mapped, mapped + kGranule},
      {mapped + 1, mapped + kGranule},  // rounds up past it
      {mapped + kGranule + 1, mapped + 2 * kGranule},
      {50000000, 763 * kGranule},
      {INT_MAX, mapped + kGranule},  // rounds past the 32-bit range and wraps
  };
  TempDir dir;
  const std::string path = dir.file("f.bin");
  writeFile(path, pattern(65537));
  for (const ReserveCase& c : cases) {
    SCOPED_TRACE("reserveBytes " + std::to_string(c.reserveBytes));
    MappedFile file;
    file.open(path.c_str(), false, c.reserveBytes);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.mappedSize, mapped);
    EXPECT_EQ(file.reservedSize, c.reservedSize);
    EXPECT_EQ(file.reservedSize % kGranule, 0);
  }
  EXPECT_EQ(readFile(path), pattern(65537));
}

TEST(MappedFileReadWrite, WritesReachTheFileUpToTheMovedEnd) {
  TempDir dir;
  const std::string fresh = dir.file("fresh.bin");
  {
    MappedFile file;
    file.open(fresh.c_str(), false, 0);
    ASSERT_TRUE(file.isOpen());
    std::memcpy(file.begin, "hello", 5);
    // The close goes by `end`, not by what was written, so a writer has to move it past its last
    // byte. Without this line the new file would be cut back to empty.
    file.end = file.begin + 5;
  }
  EXPECT_EQ(readFile(fresh), "hello");

  // Appending to a file that spans a granule boundary, and changing a byte
  // that was there.
  const std::string grown = dir.file("grown.bin");
  const std::string before = pattern(70000);
  writeFile(grown, before);
  // 4000 bytes, taken from the middle of the pattern so that they do not simply repeat the start
  // of the file.
  const std::string added = pattern(5000).substr(1000);
  {
    MappedFile file;
    file.open(grown.c_str(), false, 0);
    ASSERT_TRUE(file.isOpen());
    // The copy must stay before `limit`. The 70000 bytes map to 131072, which leaves 61072 bytes
    // of room, enough for the 4000 added.
    ASSERT_GE(file.limit - file.end, static_cast<std::ptrdiff_t>(added.size()));
    std::memcpy(file.end, added.data(), added.size());
    file.end += added.size();
    file.begin[0] = static_cast<std::uint8_t>(~before[0]);
  }
  std::string expected = before + added;
  expected[0] = static_cast<char>(~before[0]);
  EXPECT_EQ(readFile(grown), expected);
}

// Moving `end` back does not shorten a file: it stands at 10 here, but the close keeps the 1000
// bytes the file had when it was opened.
TEST(MappedFileReadWrite, NeverCutsAFileBelowItsLengthBeforeTheOpen) {
  TempDir dir;
  const std::string path = dir.file("f.bin");
  writeFile(path, pattern(1000));
  {
    MappedFile file;
    file.open(path.c_str(), false, 0);
    ASSERT_TRUE(file.isOpen());
    file.end = file.begin + 10;
  }
  EXPECT_EQ(readFile(path), pattern(1000));
}

TEST(MappedFileReadWrite, TheTailBehindTheViewIsReserved) {
  TempDir dir;
  MappedFile file;
  file.open(dir.file("f.bin").c_str(), false, 50000000);
  ASSERT_TRUE(file.isOpen());
  // The reserved part that is not mapped: 763 granules less the one for the new file, so 762
  // granules starting at `limit`.
  const std::uint64_t tail = static_cast<std::uint64_t>(file.reservedSize - file.mappedSize);
  ASSERT_GT(tail, 0u);
  // Nothing else can be placed at the start, the middle or the last granule
  // of the tail.
  for (std::uint64_t at : {std::uint64_t{0}, tail / 2 / kGranule * kGranule, tail - kGranule}) {
    SCOPED_TRACE("tail offset " + std::to_string(at));
    void* wanted = file.limit + at;
    void* got = platform::reserveAddressSpace(wanted, kGranule);
    // Gives back a range that was granted after all, so that one failed check does not influence
    // the next offset.
    if (got != nullptr) platform::releaseAddressSpace(got, kGranule);
    EXPECT_EQ(got, nullptr);
  }
}

// Read-write mode creates a missing file, but not the folders on the way to it.
TEST(MappedFileReadWrite, MissingFolderThrowsAndCreatesNothing) {
  TempDir dir;
  MappedFile file;
  // Not necessarily the missing-file code: Windows names a missing folder.
  EXPECT_NE(openError(file, dir.file("no/such/f.bin"), false, 0), 0u);
  expectClosed(file);
  EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

// Files whose mapping and reservation would not fit the 32-bit sizes are
// refused, and stay as long as they were. The files are sparse.
TEST(MappedFileReadWrite, RefusesFilesTooLargeForTheSizesAndLeavesThemAlone) {
  // The first length does not fit the 32-bit size at all. The second is 32767 granules, which
  // fits, but one more granule for the tail would reach 2147483648. The third is one byte over
  // 32766 granules and rounds up to the same 32767.
  const std::uint64_t lengths[] = {
      std::uint64_t{INT_MAX} + 1,
      std::uint64_t{INT_MAX} - kGranule + 1,
      std::uint64_t{INT_MAX} - 2 * kGranule + 2,  // rounds to the last granule: no room for a tail
  };
  TempDir dir;
  for (std::uint64_t length : lengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    const std::string path = dir.file("big.bin");
    writeFile(path, "head");
    std::filesystem::resize_file(path, length);
    MappedFile file;
    EXPECT_EQ(openError(file, path, false, 0), platform::kFileTooLargeError);
    expectClosed(file);
    // The refusal has to come before the file is lengthened or cut, so both its length and its
    // first bytes are compared.
    EXPECT_EQ(lengthOf(path), length);
    EXPECT_EQ(firstBytes(path, 4), "head");
  }
}

TEST(MappedFileReadWrite, TheLargestFileThatFitsOpens) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "a 2 GB view needs a 64-bit address space";
  TempDir dir;
  const std::string path = dir.file("big.bin");
  // 32766 granules, or 2147352576 bytes: the mapping needs no rounding, and the tail brings the
  // reservation to 32767 granules, which still fits. One byte more is the last length refused in
  // the test above.
  const std::int32_t length = INT_MAX - 2 * kGranule + 1;  // a multiple of 65536
  writeFile(path, "head");
  std::filesystem::resize_file(path, std::uint64_t(length));
  {
    MappedFile file;
    file.open(path.c_str(), false, 0);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.fileSize, length);
    EXPECT_EQ(file.mappedSize, length);
    EXPECT_EQ(file.reservedSize, length + kGranule);
    EXPECT_EQ(std::memcmp(file.begin, "head", 4), 0);
  }
  EXPECT_EQ(lengthOf(path), std::uint64_t(length));
}

}  // namespace
}  // namespace quillmap
