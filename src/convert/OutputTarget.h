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
  // to is replaced. False, with error(), when no file could be created.
  bool create(const std::string& path);
  platform::Handle handle() const { return file_.handle(); }
  // Closes the file; false, with error(), when the system reports a
  // failure.
  bool close();
  // Closes the file and moves it over the target; false, with error(), when
  // either fails.
  bool commit();

  platform::ErrorCode error() const { return error_; }
  // The file being written: the temporary file, or the target itself.
  const std::string& writtenPath() const { return writtenPath_; }

 private:
  platform::File file_;
  std::string target_;  // empty when written in place
  std::string writtenPath_;
  bool committed_ = false;
  bool closeFailed_ = false;
  platform::ErrorCode error_ = 0;
};

}  // namespace quillmap
