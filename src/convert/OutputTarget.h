// The output document as a transaction. It is written to a new temporary
// file beside the target and moved over the target by commit(); until then
// the target is left as it was, and the destructor removes the temporary
// file, whatever ended the conversion (a failure, or an exception such as
// running out of memory). A target that is no regular file (a pipe, a
// device, standard output) is written in place.
#pragma once

#include <string>

#include "platform/File.h"
#include "platform/Platform.h"

namespace quillmap {

class OutputTarget {
 public:
  OutputTarget() = default;
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;
  ~OutputTarget();

  // Opens the file to write for `path`. Through a link, the file it leads
  // to is replaced. Throws Failure when no file could be created.
  void create(const std::string& path);
  platform::Handle handle() const { return file_.handle(); }
  // Closes the file; throws Failure when the system reports a failure (a
  // write it had put off).
  void close();
  // Closes the file and moves it over the target; throws Failure when
  // either fails.
  void commit();

  // The file being written: the temporary file, or the target itself.
  const std::string& writtenPath() const { return writtenPath_; }

 private:
  // The reason for `action` on the document, with the system's error.
  [[noreturn]] void fail(const char* action) const;

  platform::File file_;
  std::string path_;    // as the document was named
  std::string target_;  // empty when written in place
  std::string writtenPath_;
  bool committed_ = false;
  bool closeFailed_ = false;
  platform::ErrorCode error_ = 0;
};

}  // namespace quillmap
