// Why a conversion cannot go on. The layers below the driver throw it; the
// driver alone turns it into the line on standard error and the exit
// status. Damage a conversion can pass over is a warning, never a Failure.
#pragma once

#include <stdexcept>
#include <string>

#include "diag/WarningLog.h"

namespace quillmap {

class Failure : public std::runtime_error {
 public:
  // The status of a failed conversion, unless one is given.
  static constexpr int kStatus = 1;
  // The status of a value asked for that no conversion can use, as the
  // command line's own refusals have.
  static constexpr int kUnusableValueStatus = 2;

  // `reason` is one line without the program's prefix.
  explicit Failure(const std::string& reason, int status = kStatus)
      : std::runtime_error(reason), status_(status) {}

  int status() const noexcept { return status_; }
  // Warnings told after the reason: what a layer reports once its work is
  // over, found before the failure ended it.
  WarningLog& later() noexcept { return later_; }
  const WarningLog& later() const noexcept { return later_; }

 private:
  int status_;
  WarningLog later_;
};

}  // namespace quillmap
