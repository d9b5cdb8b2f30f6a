// The lines a run writes to standard error: one reason for a failure, and
// warnings about what was passed over. A warning about a record is shown
// the first time its kind comes up; later ones of that kind are counted and
// summed up by finish(), so a damaged file cannot flood the console.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "diag/WarningSink.h"

namespace quillmap {

class Diagnostics final : public WarningSink {
 public:
  // `err` may be null: nothing is printed, the counts are kept.
  explicit Diagnostics(std::ostream* err) : err_(err) {}

  void warn(WarningKind kind, std::string_view message) override;
  void error(std::string_view message);
  // A line of information (a summary), printed as it is.
  void note(std::string_view message);

  // Quiet: warnings are counted but not printed; errors still are.
  void setQuiet(bool quiet) { quiet_ = quiet; }
  // Called before each line is printed, to clear the way for it (a
  // progress line on the same terminal).
  void setBeforeLine(std::function<void()> beforeLine) { beforeLine_ = std::move(beforeLine); }
  // Prints the counts of the warnings not shown, and resets them.
  void finish();

  const std::string& lastError() const { return lastError_; }
  std::uint64_t warningCount() const { return warnings_; }

 private:
  void line(std::string_view prefix, std::string_view message);

  std::ostream* err_;
  bool quiet_ = false;
  std::function<void()> beforeLine_;
  std::array<std::uint64_t, kWarningKindCount> seen_{};
  std::uint64_t warnings_ = 0;
  std::string lastError_;
};

}  // namespace quillmap
