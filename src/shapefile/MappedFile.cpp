/*
 * Maps a file into memory and undoes it step by step. Each opening step records what it acquired
 * in the members, so that close() can release a half-finished open as well as a complete one, and
 * a failure closes before it throws. A non-null limit marks the read-write mode, in which close()
 * also sets the file's length from end.
 */
#include "shapefile/MappedFile.h"

#include <algorithm>
#include <limits>
#include <string>

#include "text/Ascii.h"

namespace quillmap {

namespace {

constexpr std::int64_t kGranule = 65536;

// The mask needs kGranule to be a power of two: 1 gives 65536, 65536 stays, and 65537 gives
// 131072.
std::int64_t roundUpToGranule(std::int64_t n) { return (n + kGranule - 1) & ~(kGranule - 1); }

// The sizes are 32-bit values that wrap modulo 2^32: the read-write mode
// keeps them as 32-bit sizes by its own rule.
std::int32_t wrap32(std::int64_t n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
}

}  // namespace

void MappedFile::open(const char* path, bool readOnly, std::int32_t reserveBytes) {
  if (fileHandle != platform::kNoHandle || mappingHandle != platform::kNoHandle) return;
  if (readOnly) {
    openReadOnly(path);
  } else {
    openReadWrite(path, reserveBytes);
  }
}

void MappedFile::openReadOnly(const char* path) {
  fileHandle = platform::openFile(path, platform::OpenMode::ReadExisting);
  if (!platform::isValid(fileHandle)) fail(path);
  std::uint64_t size = 0;
  if (!platform::fileSize(fileHandle, size)) fail(path);
  mappingHandle = platform::createMapping(fileHandle, 0, false);
  if (mappingHandle == platform::kNoHandle) fail(path);
  void* view = platform::mapView(mappingHandle, size, false, nullptr);
  if (view == nullptr) fail(path);
  begin = static_cast<std::uint8_t*>(view);
  end = begin + size;
  viewMapped_ = true;
  platform::adviseSequential(begin, size);
  // Another process may cut the file short while it is read.
  platform::guardView(begin, size, path);
  guarded_ = true;
}

void MappedFile::openReadWrite(const char* path, std::int32_t reserveBytes) {
  fileHandle = platform::openFile(path, platform::OpenMode::ReadWriteAlways);
  if (!platform::isValid(fileHandle)) fail(path);

  std::uint64_t size = 0;
  if (!platform::fileSize(fileHandle, size)) fail(path);
  // The sizes are 32-bit: a file whose mapping and the granule of tail
  // behind it would not fit one is refused before anything can change it.
  constexpr std::uint64_t kLargestMapped =
      static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max() / kGranule - 1) * kGranule;
  // The bound is 32766 granules, 2147352576 bytes; one more granule of tail still fits a signed
  // 32-bit size. fail() is not used because it would report the system's last error instead of
  // this code.
  if (size > kLargestMapped) {
    platform::closeHandle(fileHandle);
    fileHandle = platform::kNoHandle;
    throw OpenFailure(path, platform::kFileTooLargeError);
  }
  fileSize = static_cast<std::int32_t>(size);
  mappedSize = static_cast<std::int32_t>(kGranule);
  if (fileSize > kGranule) mappedSize = static_cast<std::int32_t>(roundUpToGranule(fileSize));
  reservedSize = wrap32(roundUpToGranule(reserveBytes));
  // Also catches a wrapped size: a reserve of 2147483647 bytes rounds up to 2^31 and wraps to a
  // negative number, which is replaced by the view plus one granule.
  if (reservedSize <= mappedSize) reservedSize = wrap32(std::int64_t{mappedSize} + kGranule);

  mappingHandle = platform::createMapping(fileHandle, static_cast<std::uint64_t>(mappedSize), true);
  if (mappingHandle == platform::kNoHandle) {
    // close() cuts the file only once limit is set, further down, so the length is put back here.
    cutFile(fileSize);
    fail(path);
  }

  void* found = platform::reserveAddressSpace(nullptr, static_cast<std::uint64_t>(reservedSize));
  if (found == nullptr) {
    cutFile(fileSize);
    fail(path);
  }
  platform::releaseAddressSpace(found, static_cast<std::uint64_t>(reservedSize));
  begin = static_cast<std::uint8_t*>(found);
  // From here close() treats the file as read-write and cuts it to end - begin, which is still
  // fileSize if a later step fails.
  limit = begin + mappedSize;
  end = begin + fileSize;

  // The tail first, then the view in front of it: both must land exactly
  // where the probe found room.
  std::uint64_t tail = static_cast<std::uint64_t>(reservedSize - mappedSize);
  if (platform::reserveAddressSpace(limit, tail) == nullptr) fail(path);
  tailReserved_ = true;
  if (platform::mapView(mappingHandle, static_cast<std::uint64_t>(mappedSize), true, begin) ==
      nullptr) {
    fail(path);
  }
  viewMapped_ = true;
}

void MappedFile::fail(const char* path) {
  // Read before close(), whose own system calls may overwrite it.
  platform::ErrorCode code = platform::lastError();
  close();
  throw OpenFailure(path, code);
}

void MappedFile::cutFile(std::int64_t length) {
  if (platform::isValid(fileHandle)) platform::setFileLength(fileHandle, static_cast<std::uint64_t>(length));
}

void MappedFile::close() {
  // Everything else is acquired after a valid file handle, so without one there is nothing to
  // release.
  if (platform::isValid(fileHandle)) {
    bool readWrite = limit != nullptr;
    if (tailReserved_) {
      platform::releaseAddressSpace(limit, static_cast<std::uint64_t>(reservedSize - mappedSize));
    }
    if (guarded_) platform::unguardView(begin);
    if (viewMapped_) {
      // In read-write mode the owner may move end, so the view's size comes from mappedSize.
      std::uint64_t viewSize = readWrite ? static_cast<std::uint64_t>(mappedSize)
                                         : static_cast<std::uint64_t>(end - begin);
      if (viewSize > 0) platform::unmapView(begin, viewSize);
    }
    if (mappingHandle != platform::kNoHandle) platform::closeHandle(mappingHandle);
    if (readWrite) {
      // Never below the length the file had, never beyond the view.
      std::int64_t length = std::clamp<std::int64_t>(end - begin, fileSize, mappedSize);
      cutFile(length);
    }
    platform::closeHandle(fileHandle);
  }
  fileHandle = platform::kNoHandle;
  mappingHandle = platform::kNoHandle;
  begin = nullptr;
  end = nullptr;
  limit = nullptr;
  viewMapped_ = false;
  tailReserved_ = false;
  guarded_ = false;
}

std::string openFailure(const std::string& path, platform::ErrorCode code, const char* what) {
  std::string text = std::string("cannot open ") + what + text::quoted(path) + ": ";
  if (code == platform::kNotRegularFileError) {
    // When the path yields no kind, the system's error text below is used.
    if (const char* kind = platform::nonRegularKind(path.c_str())) {
      return text + "it is " + std::string(kind) + ", not a regular file";
    }
  }
  return text + platform::errorText(code);
}

}  // namespace quillmap
