/*
 * Checks that a target file changes all at once or not at all. Output goes to a temporary file in
 * the target's own folder; commit puts it in the target's place, and leaving the scope without a
 * commit removes it. The tests write through the open handle, then compare the folder's listing
 * and the target's text before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/OutputTarget.h"
#include "diag/Failure.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

// Sorted because directory_iterator gives no fixed order. Every entry is listed, so a leftover
// temporary file shows up as an extra name.
std::vector<std::string> filesIn(const testing::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool write(const OutputTarget& output, const std::string& text) {
  return platform::writeFile(output.handle(), text.data(), static_cast<std::uint32_t>(text.size()));
}

TEST(OutputTarget, ACommittedDocumentReplacesTheTarget) {
  testing::TempDir dir;
  testing::writeFile(dir.file("map.svg"), "before");
  OutputTarget output;
  output.create(dir.file("map.svg"));
  EXPECT_NE(output.writtenPath(), dir.file("map.svg"));  // a temporary file beside it
  EXPECT_EQ(std::filesystem::path(output.writtenPath()).parent_path(), dir.path());
  ASSERT_TRUE(write(output, "after"));
  // Until the commit, a reader of the target still sees the old text in full.
  EXPECT_EQ(testing::readFile(dir.file("map.svg")), "before");
  output.commit();
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"map.svg"});
  EXPECT_EQ(testing::readFile(dir.file("map.svg")), "after");
}

TEST(OutputTarget, AnUncommittedDocumentIsRemoved) {
  testing::TempDir dir;
  testing::writeFile(dir.file("map.svg"), "before");
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed first" : "open");
    {
      OutputTarget output;
      output.create(dir.file("map.svg"));
      ASSERT_TRUE(write(output, "half"));
      EXPECT_EQ(filesIn(dir).size(), 2u);
      // Closing is not committing: the destructor must still remove the file when its handle is
      // already closed.
      if (closed) output.close();
    }
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"map.svg"});
    EXPECT_EQ(testing::readFile(dir.file("map.svg")), "before");
  }
  // Nor is a missing target created.
  {
    OutputTarget output;
    output.create(dir.file("new.svg"));
  }
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"map.svg"});
}

TEST(OutputTarget, AFolderThatIsNotThereGivesTheSystemsReason) {
  testing::TempDir dir;
  OutputTarget output;
  const std::string path = dir.file("missing/map.svg");
  try {
    output.create(path);
    ADD_FAILURE() << "a file was created in a missing folder";
  } catch (const Failure& failure) {
    // ENOENT, ERROR_PATH_NOT_FOUND: a reason of the system's own after the name.
    const std::string reason = failure.what();
    // rfind with position 0 matches only at the start, so this is a test for the prefix.
    EXPECT_EQ(reason.rfind("cannot create '" + path + "': ", 0), 0u) << reason;
    EXPECT_GT(reason.size(), ("cannot create '" + path + "': ").size()) << reason;
  }
  EXPECT_FALSE(platform::isValid(output.handle()));
  // After a failed create there is nothing to put in place, so commit must throw, not return as if
  // it had worked.
  EXPECT_THROW(output.commit(), Failure);
  EXPECT_TRUE(filesIn(dir).empty());
}

}  // namespace
}  // namespace quillmap
