// Where the reading and writing of records report what they passed over.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillmap {

enum class WarningKind {
  WalkEnded,       // the record walk stopped early
  FieldsDoNotFit,  // a record skipped: its fields overrun its content
  PartOutside,     // a record skipped: a part points outside its points
  UnknownType,     // a record skipped: no shape type we know
  IndexResync,     // the walk continued from the index
  Option,          // a command-line value taken in part
  FileLength,      // the header's file length was not used
  Table,           // the attribute table: how it is read, what it lacks
  NothingDrawn,    // a file with records, none of which was drawn
  Count,           // not a kind: the number of kinds above
};

inline constexpr std::size_t kWarningKindCount = static_cast<std::size_t>(WarningKind::Count);

class WarningSink {
 public:
  virtual ~WarningSink() = default;
  // One line, without a prefix or a line end.
  virtual void warn(WarningKind kind, std::string_view message) = 0;
};

// Drops everything; for callers that do not report.
class NullWarningSink final : public WarningSink {
 public:
  void warn(WarningKind, std::string_view) override {}
};

}  // namespace quillmap
