/*
 * Feeds warnings and errors to a Diagnostics object that writes to a string stream, then compares
 * the text and the counts. Warnings about records print once per kind and are held back after that
 * until finish() sums them up, so finish() has to come last. Other kinds print each time. The
 * count and the last error are kept even when there is no stream.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "diag/Diagnostics.h"

namespace quillmap {
namespace {

// A damaged file cannot flood the console: the first warning of each kind
// about records is shown, the rest are summed up by finish().
TEST(Diagnostics, LaterWarningsOfAKindAreSummedUp) {
  std::ostringstream err;
  Diagnostics diagnostics(&err);
  diagnostics.warn(WarningKind::Option, "-uom=x is not a number; 1 is used");
  for (int i = 1; i <= 4; ++i) {
    diagnostics.warn(WarningKind::FieldsDoNotFit, "record " + std::to_string(i));
  }
  diagnostics.warn(WarningKind::PartOutside, "record 5");
  diagnostics.warn(WarningKind::PartOutside, "record 6");
  // A second Option warning still prints, as does a second WalkEnded below: neither kind is about
  // one record, so each message tells something new.
  diagnostics.warn(WarningKind::Option, "-width=2x is not a number; 2 is used");
  diagnostics.warn(WarningKind::WalkEnded, "the walk ends at byte 100");
  diagnostics.warn(WarningKind::WalkEnded, "the walk ends at byte 200");
  EXPECT_EQ(err.str(),
            "quillmap: warning: -uom=x is not a number; 1 is used\n"
            "quillmap: warning: record 1\n"
            "quillmap: warning: record 5\n"
            "quillmap: warning: -width=2x is not a number; 2 is used\n"
            "quillmap: warning: the walk ends at byte 100\n"
            "quillmap: warning: the walk ends at byte 200\n");
  // Emptying the stream leaves only what finish() writes to compare.
  err.str("");
  diagnostics.finish();
  EXPECT_EQ(err.str(),
            "quillmap: warning: and 3 more records with the same problem\n"
            "quillmap: warning: and 1 more record with the same problem\n");
  // 2 Option, 4 FieldsDoNotFit, 2 PartOutside and 2 WalkEnded. Held-back warnings count, the
  // summary lines do not.
  EXPECT_EQ(diagnostics.warningCount(), 10u);

  // The counts start again after finish().
  err.str("");
  // The first of its kind again, so it prints at once and leaves nothing to sum up.
  diagnostics.warn(WarningKind::FieldsDoNotFit, "record 7");
  diagnostics.finish();
  EXPECT_EQ(err.str(), "quillmap: warning: record 7\n");
}

TEST(Diagnostics, AnErrorIsOneLineAndKept) {
  std::ostringstream err;
  Diagnostics diagnostics(&err);
  diagnostics.error("cannot open 'a.shp': No such file or directory");
  EXPECT_EQ(err.str(), "quillmap: cannot open 'a.shp': No such file or directory\n");
  EXPECT_EQ(diagnostics.lastError(), "cannot open 'a.shp': No such file or directory");

  Diagnostics quiet(nullptr);  // counts without printing
  quiet.warn(WarningKind::UnknownType, "record 1");
  quiet.error("broken");
  quiet.finish();
  // The error is kept as the last error but is not counted as a warning.
  EXPECT_EQ(quiet.warningCount(), 1u);
  EXPECT_EQ(quiet.lastError(), "broken");
}

}  // namespace
}  // namespace quillmap
