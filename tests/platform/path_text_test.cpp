#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/Platform.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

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

// A recipe's file names are UTF-8; the system opens them by these bytes.
TEST(PathText, PathsFromRecipeText) {
  struct Case {
    const char* text;
    const char* path;
  };
#ifdef _WIN32
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
  const Case cases[] = {
      {"maps/carte.svg", "maps/carte.svg"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
      // Not in the code page: a name no file has, never the look-alike "a".
      {"\xC4\x81.svg", "?.svg"},
      {"\xD0\xBA", "?"},
      {"\xFF.svg", "?.svg"},  // not UTF-8
      {"", ""},
  };
#else
  const Case cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xFF.svg", "\xFF.svg"},  // bytes are names
  };
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pathFromText(c.text), c.path);
  }
  EXPECT_EQ(textOfPath(pathFromText("maps/caf\xC3\xA9/")), "maps/caf\xC3\xA9/");
}

}  // namespace
}  // namespace quillmap::platform
