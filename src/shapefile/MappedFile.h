// A whole file as one contiguous block of memory.
//
// Read-only mode maps an existing file for reading. Read-write mode opens or
// creates a file, maps it writable at an address it picks, keeps address
// space reserved behind the view for growth, and cuts the file at `end` on
// close; the conversion does not use this mode. A failed open throws an
// OpenFailure after releasing everything it acquired.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "diag/Failure.h"
#include "platform/Platform.h"

namespace quillmap {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() { close(); }

  // Does nothing when a file is already held.
  void open(const char* path, bool readOnly, std::int32_t reserveBytes);
  void close();

  bool isOpen() const { return platform::isValid(fileHandle); }
  std::span<const std::uint8_t> bytes() const {
    return {begin, static_cast<std::size_t>(end - begin)};
  }

  platform::Handle fileHandle = platform::kNoHandle;
  platform::Handle mappingHandle = platform::kNoHandle;
  std::int32_t reservedSize = 0;
  std::int32_t mappedSize = 0;
  std::int32_t fileSize = 0;
  std::uint8_t* begin = nullptr;
  std::uint8_t* end = nullptr;
  std::uint8_t* limit = nullptr;

 private:
  void openReadOnly(const char* path);
  void openReadWrite(const char* path, std::int32_t reserveBytes);
  [[noreturn]] void fail(const char* path);
  void cutFile(std::int64_t length);

  // What close must release: an address is set before its region is.
  bool viewMapped_ = false;
  bool tailReserved_ = false;
  bool guarded_ = false;
};

// "cannot open <what>'path': reason", where for what is not a regular file
// the reason says what it is.
std::string openFailure(const std::string& path, platform::ErrorCode code, const char* what = "");

// A file that could not be mapped, with the system's code: a reader may
// take an empty or a missing file for no bytes.
class OpenFailure : public Failure {
 public:
  OpenFailure(const std::string& path, platform::ErrorCode code, const char* what = "")
      : Failure(openFailure(path, code, what)), code_(code) {}
  platform::ErrorCode code() const noexcept { return code_; }

 private:
  platform::ErrorCode code_;
};

}  // namespace quillmap
