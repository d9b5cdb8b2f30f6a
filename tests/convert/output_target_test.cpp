#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/OutputTarget.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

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
  ASSERT_TRUE(output.create(dir.file("map.svg")));
  EXPECT_NE(output.writtenPath(), dir.file("map.svg"));  // a temporary file beside it
  EXPECT_EQ(std::filesystem::path(output.writtenPath()).parent_path(), dir.path());
  ASSERT_TRUE(write(output, "after"));
  EXPECT_EQ(testing::readFile(dir.file("map.svg")), "before");
  ASSERT_TRUE(output.commit());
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
      ASSERT_TRUE(output.create(dir.file("map.svg")));
      ASSERT_TRUE(write(output, "half"));
      EXPECT_EQ(filesIn(dir).size(), 2u);
      if (closed) {
        EXPECT_TRUE(output.close());
      }
    }
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"map.svg"});
    EXPECT_EQ(testing::readFile(dir.file("map.svg")), "before");
  }
  // Nor is a missing target created.
  {
    OutputTarget output;
    ASSERT_TRUE(output.create(dir.file("new.svg")));
  }
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"map.svg"});
}

TEST(OutputTarget, AFolderThatIsNotThereGivesTheSystemsReason) {
  testing::TempDir dir;
  OutputTarget output;
  EXPECT_FALSE(output.create(dir.file("missing/map.svg")));
  EXPECT_FALSE(platform::isValid(output.handle()));
  EXPECT_NE(output.error(), 0u);  // the folder is missing: ENOENT, ERROR_PATH_NOT_FOUND
  EXPECT_FALSE(output.commit());
  EXPECT_TRUE(filesIn(dir).empty());
}

}  // namespace
}  // namespace quillmap
