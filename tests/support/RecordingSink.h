// A warning sink that keeps every warning, for tests to look at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diag/WarningSink.h"

namespace quillmap::testing {

class RecordingSink final : public WarningSink {
 public:
  void warn(WarningKind kind, std::string_view message) override {
    kinds.push_back(kind);
    messages.emplace_back(message);
  }
  std::vector<WarningKind> kinds;
  std::vector<std::string> messages;
};

}  // namespace quillmap::testing
