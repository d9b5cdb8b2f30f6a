/*
 * Sends warnings, notes and errors out through line(), which holds the null check and the callback
 * for all three, while warn() tallies by kind what finish() later sums up and resets.
 */
#include "diag/Diagnostics.h"

namespace quillmap {

namespace {

bool alwaysShown(WarningKind kind) {
  return kind == WarningKind::Option || kind == WarningKind::WalkEnded ||
         kind == WarningKind::FileLength || kind == WarningKind::Table ||
         kind == WarningKind::NothingDrawn;
}

}  // namespace

void Diagnostics::line(std::string_view prefix, std::string_view message) {
  if (err_ == nullptr) return;
  if (beforeLine_) beforeLine_();
  *err_ << "quillmap: " << prefix << message << '\n' << std::flush;
}

void Diagnostics::warn(WarningKind kind, std::string_view message) {
  ++warnings_;
  std::uint64_t& seen = seen_[static_cast<std::size_t>(kind)];
  // The count goes up before the other tests can cut the condition short, so quiet and repeated
  // warnings still reach the tally. Three of one record kind print one line here and "and 2 more
  // records" in finish().
  if ((seen++ == 0 || alwaysShown(kind)) && !quiet_) line("warning: ", message);
}

void Diagnostics::note(std::string_view message) { line("", message); }

void Diagnostics::error(std::string_view message) {
  lastError_ = message;
  line("", message);
}

void Diagnostics::finish() {
  for (std::size_t kind = 0; kind < kWarningKindCount; ++kind) {
    std::uint64_t more = seen_[kind] > 1 && !alwaysShown(static_cast<WarningKind>(kind))
                             ? seen_[kind] - 1
                             : 0;
    if (more > 0 && !quiet_) {
      line("warning: ", "and " + std::to_string(more) + " more record" + (more == 1 ? "" : "s") +
                            " with the same problem");
    }
    seen_[kind] = 0;
  }
}

}  // namespace quillmap
