// Recipes: an argument "@FILE" stands for the arguments written in FILE,
// one a line, so that a map's whole command line can be kept beside its
// data. The lines are read as the program would have them typed, without
// any quoting: a line is one argument, spaces and all.
//
// - Spaces and tabs at either end of a line are not part of it, nor is the
//   CR of a CR LF line end; a UTF-8 byte order mark that begins the file is
//   passed over. An empty line, or one that begins with "#", is skipped.
// - A line "@OTHER" reads another recipe in its place, up to eight recipes
//   deep (one named on the command line is the first). A recipe that names
//   one already being read is a cycle, and an error.
// - In a recipe, a relative -shp=, -svg= or -css= path and an "@" path are
//   relative to the recipe's folder, so that a recipe and its data move
//   together; absolute paths, and -svg=- for standard output, stay as
//   written. Arguments on the command line itself stay as typed.
// - A recipe is UTF-8 text on every system; on Windows its file names are
//   opened by their ANSI code page bytes (platform::pathFromText).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/OptionTable.h"
#include "platform/Platform.h"

namespace quillmap {

// A recipe holds a map's options, not data: these bound what a mistaken or
// hostile file can cost.
inline constexpr std::size_t kMaxRecipeDepth = 8;
inline constexpr std::size_t kMaxRecipeBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxRecipeLineBytes = std::size_t{1} << 16;
// Lines taken from every recipe together (arguments and "@" lines), so that
// recipes naming one another many times over cannot multiply without end.
inline constexpr std::size_t kMaxRecipeLines = 10000;

// One recipe's text, or why there is none.
struct RecipeFile {
  std::string text;
  // Tells two names of one file (a link, "./a" and "a") from two files.
  platform::FileIdentity identity;
  // One line naming the file, without a prefix; empty when it was read.
  std::string problem;
};

using RecipeReader = std::function<RecipeFile(const std::string& path)>;

// The file at `path` through the platform's file mapping; a file larger than
// kMaxRecipeBytes is a problem.
RecipeFile readRecipeFile(const std::string& path);

struct ArgumentList {
  // The program name first, then every argument with its recipes read.
  std::vector<Argument> arguments;
  // One line naming the recipe at fault, without a prefix; the program
  // stops with the usage status. Empty when every recipe was read.
  std::string error;
};

// True when some argument after the program name begins with "@".
bool namesArgumentFiles(const std::vector<Argument>& arguments);

// The arguments with every "@FILE" replaced by the lines of FILE, read by
// `read`.
ArgumentList expandArgumentFiles(const std::vector<Argument>& arguments, const RecipeReader& read);

}  // namespace quillmap
