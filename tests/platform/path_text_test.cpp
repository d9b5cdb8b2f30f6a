#include <gtest/gtest.h>

#include <cstddef>

#include "platform/Platform.h"

namespace quillmap::platform {
namespace {

// What a recipe's folder is put in front of, and what its folder is.
TEST(PathText, AbsolutePathsAndFolders) {
  struct Case {
    const char* path;
    bool absolute;
    std::size_t folder;
  };
  const Case cases[] = {
      {"map.txt", false, 0},
      {"maps/map.txt", false, 5},
      {"/maps/map.txt", true, 6},
      {"a/b/", false, 4},
      {"", false, 0},
#ifdef _WIN32
      {"maps\\map.txt", false, 5},
      {"a\\b/c", false, 4},
      {"\\maps\\map.txt", true, 6},
      {"\\\\server\\share\\map.txt", true, 15},
      {"C:\\maps\\map.txt", true, 8},
      {"c:map.txt", true, 2},  // the drive's current folder: nothing may go before it
#else
      {"maps\\map.txt", false, 0},  // a backslash is part of a name
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isAbsolutePath(c.path), c.absolute);
    EXPECT_EQ(folderLength(c.path), c.folder);
  }
}

}  // namespace
}  // namespace quillmap::platform
