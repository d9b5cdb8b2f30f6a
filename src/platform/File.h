// An open file that closes itself.
#pragma once

#include <utility>

#include "platform/Platform.h"

namespace quillmap::platform {

class File {
 public:
  File() = default;
  explicit File(Handle handle) : handle_(handle) {}
  File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  static File open(const char* path, OpenMode mode) { return File(openFile(path, mode)); }

  bool isOpen() const { return isValid(handle_); }
  Handle handle() const { return handle_; }
  // False when there was nothing to close or the system reports a failure
  // (for a file being written, possibly a write it had put off).
  bool close() { return isOpen() && closeHandle(std::exchange(handle_, kNoHandle)); }

 private:
  Handle handle_ = kNoHandle;
};

}  // namespace quillmap::platform
