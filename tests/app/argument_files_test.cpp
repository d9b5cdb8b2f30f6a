/*
 * Checks that an argument starting with @ is replaced, in its place, by the lines of the recipe
 * file it names. One table runs the program itself over files in a temporary folder and judges it
 * by exit status, output and the document written. The other tests call expandArgumentFiles
 * directly with a reader over texts in memory, so they can compare the argument list itself, which
 * a document does not show. The table's cases share one folder and run in order, and a later case
 * may use the files of an earlier one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/ArgumentFiles.h"
#include "app/ExitStatus.h"
#include "app/ProgramDriver.h"
#include "platform/Platform.h"
#include "support/RunProgram.h"
#include "support/ShapefileBuilder.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ShapefileBuilder;
using testing::TempDir;
using testing::writeFile;

using Result = testing::ProgramRun;
constexpr auto run = testing::runProgramWith;

// The search goes on behind the inserted value, so a value that itself contains the key is not
// replaced again. The key must not be empty: an empty key is found at every position and the loop
// would not end.
std::string replaced(std::string text, const std::string& key, const std::string& value) {
  for (std::size_t at = text.find(key); at != std::string::npos;
       at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

// Recipes through the program: the files each case writes under the
// folder (as "{d}/..."), its arguments, and either the document it makes
// (its path and a piece of its style) or the one-line reason it stops with.
TEST(ArgumentFiles, RecipesThroughTheProgram) {
  TempDir dir;
  // The command line names recipes by a relative path, as a user would: the
  // folder's own path, relative to the working folder.
  const std::string d = fs::relative(dir.path()).string();
  // The folders come first because the box, the stylesheet and several recipes are written into
  // them. A path such as data/box in maps/map.txt then leads here only when it is taken from the
  // recipe's folder, not from the working folder.
  fs::create_directories(dir.path() / "maps" / "data");
  fs::create_directories(dir.path() / "maps" / "style");
  ShapefileBuilder()
      .poly(5, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}})
      .write(dir.file("maps/data/box.shp"));
  writeFile(dir.file("maps/style/red.css"), "path{fill:#f00}");
  const std::string absolute = fs::absolute(dir.path()).string();
  // The system's own wording, so that the expected reasons hold on each platform.
  const std::string missing = platform::errorText(platform::kFileNotFoundError);

  struct Case {
    const char* what;
    // Maps a file name under the folder to its text. The placeholders {d}, {a} and {missing} are
    // filled in within the text, not within the name.
    std::map<std::string, std::string> files;
    std::vector<std::string> arguments;
    std::string document;  // the path it is written to, or empty for a failure
    // For a document this is searched for as it stands; for a failure the placeholders are filled
    // in and the reason must begin with it. That is why the folder case can stop at the colon,
    // before the system's own wording.
    std::string has;       // in the document, or the reason on standard error
  };
  // In the case with blue and green both colours reach the parser; the recipe stands before
  // -fillcolor=green, so its blue is the first one and counts. In the @ line case, @style/red.txt
  // leads to maps/style/red.txt, whose red.css is maps/style/red.css and whose ../red.svg is
  // maps/red.svg. The NUL case passes the length 16 (7 bytes for the first line, 9 for the second)
  // because a plain literal would end at the NUL. The two size cases are one byte over their
  // limits.
  const Case cases[] = {
      {"comments, blanks, CR LF, blanks around a line; paths beside the recipe",
       {{"maps/map.txt", "# a box\r\n\r\n  -shp=data/box \r\n\t# indented\r\n-svg=box.svg\t\r\n"
                         "-fillcolor=dark red\r\n"}},
       {"@{d}/maps/map.txt"}, "{d}/maps/box.svg", "fill:dark red'"},
      {"UTF-8, with a byte order mark: the colour reaches the document as written, the name "
       "opens that file",
       {{"maps/map.txt",
         "\xEF\xBB\xBF-shp=data/box\n-svg=carte-\xC3\xA9.svg\n"
         "-fillcolor=Gr\xC3\xBCn\xE2\x82\xAC\n"}},
       {"@{d}/maps/map.txt"}, "{d}/maps/carte-\xC3\xA9.svg", "fill:Gr\xC3\xBCn\xE2\x82\xAC'"},
      {"the command line's name rules; a recipe with no line end at its end",
       {{"maps/map.txt", "--SHP=data/box\n/Svg=box.svg\nCSS=style/red.css"}},
       {"@{d}/maps/map.txt"}, "{d}/maps/box.svg", "path{fill:#f00}"},
      {"absolute paths and command-line paths stay; the recipe's arguments in its place",
       {{"maps/style/blue.txt", "-fillcolor=blue\n-svg={a}/abs.svg\n"}},
       {"-shp={d}/maps/data/box", "@{d}/maps/style/blue.txt", "-fillcolor=green"}, "{d}/abs.svg",
       "fill:blue'"},
      {"an @ line is read from the recipe's folder, its paths from its own",
       {{"maps/map.txt", "@style/red.txt\n-shp=data/box\n"},
        {"maps/style/red.txt", "-css=red.css\n-svg=../red.svg\n"}},
       {"@{d}/maps/map.txt"}, "{d}/maps/red.svg", "path{fill:#f00}"},
      {"an empty recipe adds nothing",
       {{"empty.txt", ""}},
       {"-shp={d}/maps/data/box", "@{d}/empty.txt", "-svg={d}/empty.svg"}, "{d}/empty.svg",
       "<path"},
      {"eight recipes deep",
       {{"r1", "@r2"}, {"r2", "@r3"}, {"r3", "@r4"}, {"r4", "@r5"}, {"r5", "@r6"}, {"r6", "@r7"},
        {"r7", "@r8"}, {"r8", "-shp=maps/data/box\n-svg=deep.svg"}},
       {"@{d}/r1"}, "{d}/deep.svg", "<path"},
      {"nine are too deep (the eight above, under one more)",
       {{"r0", "@r1"}},
       {"@{d}/r0"}, "", "the recipe '{d}/r8', named in '{d}/r7', is more than 8 recipes deep"},
      {"a cycle, named by the file read again",
       {{"a.txt", "-x=1\n@b.txt\n"}, {"b.txt", "@a.txt\n"}},
       {"@{d}/a.txt"}, "",
       "the recipe '{d}/a.txt', named in '{d}/b.txt', is already being read: recipes may not name "
       "one another in a cycle"},
      {"a cycle through another name of the file",
       {{"self.txt", "@./self.txt\n"}},
       {"@{d}/self.txt"}, "",
       "the recipe '{d}/./self.txt', named in '{d}/self.txt', is already being read: recipes may "
       "not name one another in a cycle"},
      {"a missing recipe on the command line",
       {},
       {"-shp={d}/maps/data/box", "@{d}/none.txt"}, "",
       "cannot open the recipe '{d}/none.txt': {missing}"},
      {"a missing recipe named in one",
       {{"maps/map.txt", "-shp=data/box\n@none.txt\n"}},
       {"@{d}/maps/map.txt"}, "", "cannot open the recipe '{d}/maps/none.txt': {missing}"},
      {"a folder as a recipe",
       {},
       {"@{d}/maps"}, "", "cannot open the recipe '{d}/maps': "},
      {"an @ alone", {{"at.txt", "-x\n @ \n"}}, {"@{d}/at.txt"}, "",
       "line 2 of the recipe '{d}/at.txt' is an @ without a file name"},
      {"a NUL byte", {{"zero.txt", std::string("-shp=a\n-svg=b\0c\n", 16)}},
       {"@{d}/zero.txt"}, "",
       "line 2 of the recipe '{d}/zero.txt' holds a NUL byte: a recipe is text, one argument a "
       "line"},
      {"a line too long", {{"long.txt", "-x\n" + std::string(kMaxRecipeLineBytes + 1, 'a')}},
       {"@{d}/long.txt"}, "",
       "line 2 of the recipe '{d}/long.txt' is longer than 65536 bytes: a recipe is text, one "
       "argument a line"},
      {"a file too large", {{"large.txt", std::string(kMaxRecipeBytes + 1, '#')}},
       {"@{d}/large.txt"}, "",
       "the recipe '{d}/large.txt' is 1048577 bytes, more than the 1048576 a recipe may hold"},
  };
  // Files stay in the folder from case to case. The nine-deep case writes only r0 and needs r1 to
  // r8 from the case before it, so those two must keep their order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto expand = [&](const std::string& text) {
      return replaced(replaced(replaced(text, "{d}", d), "{a}", absolute), "{missing}", missing);
    };
    for (const auto& [name, text] : c.files) writeFile(dir.file(name), expand(text));
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments) arguments.push_back(expand(a));
    const Result r = run(arguments);
    if (c.document.empty()) {
      // A bad recipe stops the program as a usage error before any conversion: standard output
      // stays empty, without even the failure line, and standard error holds exactly one line.
      EXPECT_EQ(r.status, kExitUsage);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind("quillmap: " + expand(c.has), 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
      EXPECT_EQ(r.status, kExitSuccess) << r.err;
      EXPECT_EQ(r.out, "Conver shp to svg successful.\n");
      // The cases' colours carry spaces and UTF-8 on purpose: a line is one
      // argument, spaces and all. Such a colour is told of, and only that.
      std::string err = r.err;
      const std::string warned = " is not a CSS colour: the map may not show\n";
      // The colour warning is cut off up to its line end, after a check that it opens the output.
      // Whatever is left must be empty, so a second warning or any other message still fails the
      // case.
      if (const std::size_t at = err.find(warned); at != std::string::npos) {
        EXPECT_EQ(err.rfind("quillmap: warning: -fillcolor=", 0), 0u) << err;
        err.erase(0, at + warned.size());
      }
      EXPECT_EQ(err, "");
      // The expected path is written in UTF-8 here, while the file is looked up by the bytes the
      // system uses for names.
      const std::string path = platform::pathFromText(expand(c.document));
      ASSERT_TRUE(fs::exists(path));
      EXPECT_NE(readFile(path).find(c.has), std::string::npos) << readFile(path);
      // Several cases write maps/box.svg. Without the removal, a case that wrote nothing could
      // pass on the document of an earlier one.
      fs::remove(path);
    }
  }
}

// A reader over texts in memory, each file its own identity.
RecipeReader readerOf(const std::map<std::string, std::string>& files) {
  // The map is captured by value, because callers pass a temporary that is gone once the reader is
  // returned.
  return [files](const std::string& path) {
    RecipeFile file;
    const auto found = files.find(path);
    if (found == files.end()) {
      // A path that is not in the map comes back with a problem text and no content, which is how
      // this reader reports a file it cannot open.
      file.problem = "no " + path;
      return file;
    }
    file.text = found->second;
    // Equal paths give equal identities, so reading a.txt inside itself can be recognised. Two
    // spellings of one path count as two files here; the cycle through ./self.txt is therefore
    // tested on real files.
    file.identity.file = std::hash<std::string>()(path);
    return file;
  };
}

// Puts the program name in front, as main receives it, and expands the rest. The argv pointers
// refer to the strings in the caller's vector, which must stay unchanged until the call is done.
ArgumentList expanded(const std::vector<std::string>& arguments, const RecipeReader& read) {
  std::vector<const char*> argv{"quillmap"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  return expandArgumentFiles(commandLineArguments(static_cast<int>(argv.size()), argv.data()),
                             read);
}

std::vector<std::string> textsOf(const ArgumentList& list) {
  std::vector<std::string> texts;
  for (const Argument& argument : list.arguments) texts.push_back(argument.text);
  return texts;
}

// What the program cannot show by its document: standard output kept, a
// byte order mark, a recipe read twice that is no cycle.
TEST(ArgumentFiles, ArgumentsRead) {
  // Only -shp=, -svg= and -css= values are candidates for the recipe's folder: -idprefix=a/ and
  // the unknown -shpx=a stay as written. So do -svg=-, which means standard output, and the empty
  // -shp=. In -x=@y the @ does not start the line, so no file is read.
  const RecipeReader read = readerOf({
      {"m/map.txt",
       "\xEF\xBB\xBF-svg=-\n-shp=\n-svg=out.svg\n-idprefix=a/\n-shpx=a\n@twice.txt\n@twice.txt\n"
       "@/r/abs.txt\n"},
      {"m/twice.txt", "-x=@y\n"},
      {"/r/abs.txt", "-shp=a\n"},
  });
  const ArgumentList list = expanded({"-css=a.css", "@m/map.txt", "-shp=b"}, read);
  EXPECT_EQ(list.error, "");
  // Order is part of the result: the lines of m/map.txt stand between -css=a.css and -shp=b. The
  // relative out.svg becomes m/out.svg, twice.txt gives its line two times, and the a in
  // /r/abs.txt becomes /r/a, from that file's own folder.
  EXPECT_EQ(textsOf(list),
            (std::vector<std::string>{"quillmap", "-css=a.css", "-svg=-", "-shp=", "-svg=m/out.svg",
                                      "-idprefix=a/", "-shpx=a",
                                      "-x=@y", "-x=@y", "-shp=/r/a", "-shp=b"}));
}

// Each argument keeps its text and its path bytes together, wherever a
// recipe moves it; a recipe's lines are UTF-8, its file names in the bytes
// the system opens them by.
TEST(ArgumentFiles, TextAndPathTravelTogether) {
  const std::string e = "\xC3\xA9";  // é
  const std::string folder = platform::pathFromText("caf" + e + "/");
  // The pairs hold a different text and path on purpose (P and Q stand in for other bytes), so an
  // argument whose path was rebuilt from its text, or swapped with a neighbour's, would show.
  const std::vector<Argument> arguments{{"quillmap", "quillmap"},
                                        {"-fillcolor=" + e, "-fillcolor=P"},
                                        {"@caf" + e + "/map.txt", "@" + folder + "map.txt"},
                                        {"-strokecolor=" + e, "-strokecolor=Q"}};
  // The file is entered under the path bytes of the @ argument, since those are what the reader
  // must be asked for.
  const RecipeReader read =
      readerOf({{folder + "map.txt", "-idprefix=" + e + "\n-svg=" + e + ".svg\n"}});
  const ArgumentList list = expandArgumentFiles(arguments, read);
  ASSERT_EQ(list.error, "");
  const std::vector<Argument> expected{
      arguments[0], arguments[1],
      {"-idprefix=" + e, platform::pathFromText("-idprefix=" + e)},
      {"-svg=caf" + e + "/" + e + ".svg", "-svg=" + folder + platform::pathFromText(e + ".svg")},
      arguments[3]};
  // The sizes must agree before the loop indexes both lists.
  ASSERT_EQ(list.arguments.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.arguments[i].text, expected[i].text);
    EXPECT_EQ(list.arguments[i].path, expected[i].path);
  }
}

// Recipes that name one another many times over, without a cycle, would
// multiply past any memory: the lines they may hold together are bounded.
TEST(ArgumentFiles, RecipesNamingOneAnotherManyTimesAreBounded) {
  std::map<std::string, std::string> files;
  // Recipes 0 to 6 each name the next one ten times, and recipe 7 holds one argument, which would
  // come to ten million arguments. The chain is eight recipes deep, just within the depth limit,
  // so the bound on lines is what has to stop it.
  for (int level = 0; level < 8; ++level) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += "@" + std::to_string(level + 1) + "\n";
    files[std::to_string(level)] = level < 7 ? text : "-x=1\n";
  }
  const ArgumentList list = expanded({"@0"}, readerOf(files));
  EXPECT_NE(list.error.find("is beyond the 10000 lines that recipes may hold together"),
            std::string::npos)
      << list.error;
  // After an error the list is empty, not filled with the arguments read so far.
  EXPECT_TRUE(list.arguments.empty());
}

}  // namespace
}  // namespace quillmap
