/*
 * Flattens a command line whose arguments may name recipes ("@name") into one plain argument list.
 * expandArgumentFiles copies ordinary arguments and hands each recipe to one Expansion, which gets
 * the text through the caller's reader, calls itself for recipes named inside, and appends what it
 * finds in place, so the written order is kept. File names inside a recipe are rewritten to start
 * from that recipe's folder. The first problem ends the whole expansion, and the result then holds
 * an error and no arguments. readRecipeFile is a reader that takes recipes from disk.
 */
#include "app/ArgumentFiles.h"

#include <string_view>

#include "app/OptionTable.h"
#include "shapefile/MappedFile.h"
#include "text/Ascii.h"

namespace quillmap {

namespace {

// The options whose value is a file name.
constexpr const char* kPathOptions[] = {"shp", "svg", "css"};

using text::quoted;

// Without the CR of a CR LF line end and the blanks around the argument.
std::string_view trimmed(std::string_view line) {
  // The CR has to go first: blanks in front of it are at the line's end only once it is gone.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return text::trimBlanks(line);
}

// An empty name stays empty, since a prefix would turn a missing value into the folder itself.
bool staysAsWritten(const char* path) { return *path == '\0' || platform::isAbsolutePath(path); }

std::string inFolder(const std::string& folder, const std::string& path) {
  return staysAsWritten(path.c_str()) ? path : folder + path;
}

// A recipe's argument with its file name, if it has one, made relative to
// the recipe's folder (`folder` is its path) by the command line's own
// reading of names.
Argument argumentInFolder(Argument argument, const std::string& folder) {
  const char* path = argument.path.c_str();
  const char* equals = platform::findEquals(path);
  const std::size_t textEquals = argument.text.find('=');
  // An argument without "=" has no value to rewrite and passes through unchanged.
  if (folder.empty() || equals == nullptr || textEquals == std::string::npos) return argument;
  const std::string name(optionNameStart(path), equals);
  const char* value = equals + 1;
  for (const char* option : kPathOptions) {
    if (!platform::namesEqual(name.c_str(), option)) continue;
    // "-svg=-" must not become a file called "-" in the recipe's folder.
    const bool standardOutput = std::string_view(option) == "svg" && std::string_view(value) == "-";
    if (staysAsWritten(value) || standardOutput) return argument;
    // Both spellings change together: in a recipe in "maps/", "-shp=a.shp" becomes
    // "-shp=maps/a.shp" in path and in text. The insert may move the string's storage, so `path`
    // and `value` must not be used after it.
    argument.path.insert(static_cast<std::size_t>(value - path), folder);
    argument.text.insert(textEquals + 1, platform::textOfPath(folder));
    return argument;
  }
  return argument;
}

struct OpenRecipe {
  std::string path;
  platform::FileIdentity identity;
};

// One object serves a whole command line, because the line count runs across all its recipes.
// After a failure the stack of open recipes is left as it was, so the object is not to be used
// again.
class Expansion {
 public:
  explicit Expansion(const RecipeReader& read) : read_(read) {}

  // Appends the arguments of the recipe at `path`, named in `namedIn` (empty
  // for the command line).
  bool expand(const std::string& path, const std::string& namedIn, std::vector<Argument>& out) {
    const std::string by = namedIn.empty() ? "" : ", named in " + quoted(namedIn) + ",";
    // Checked before reading, so a recipe beyond the limit is never opened.
    if (open_.size() == kMaxRecipeDepth) {
      return fail("the recipe " + quoted(path) + by + " is more than " +
                  std::to_string(kMaxRecipeDepth) + " recipes deep");
    }
    RecipeFile file = read_(path);
    if (!file.problem.empty()) return fail(file.problem);
    // Compares file identities, not names, so another spelling of the same path is still caught.
    // Only recipes still open count: naming one recipe twice in a row is allowed.
    for (const OpenRecipe& open : open_) {
      if (open.identity == file.identity) {
        return fail("the recipe " + quoted(path) + by +
                    " is already being read: recipes may not name one another in a cycle");
      }
    }
    open_.push_back({path, file.identity});
    const std::string folder = path.substr(0, platform::folderLength(path.c_str()));
    std::string_view text = file.text;
    // A UTF-8 byte order mark would otherwise become part of the first argument.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Blank and comment lines are numbered too, so messages match what an editor shows. A final
    // line end starts no further line.
    for (std::size_t number = 1; !text.empty(); ++number) {
      const std::size_t end = text.find('\n');
      const std::string_view raw = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      const std::string where = "line " + std::to_string(number) + " of the recipe " + quoted(path);
      if (raw.size() > kMaxRecipeLineBytes) {
        return fail(where + " is longer than " + std::to_string(kMaxRecipeLineBytes) +
                    " bytes: a recipe is text, one argument a line");
      }
      // An argument ends at a NUL: the rest of the line would vanish.
      if (raw.find('\0') != std::string_view::npos) {
        return fail(where + " holds a NUL byte: a recipe is text, one argument a line");
      }
      const std::string_view line = trimmed(raw);
      if (line.empty() || line[0] == '#') continue;
      // The total is shared because the depth limit alone doesn't bound the work: if each of three
      // nested recipes names the next twice, the fourth is read 8 times.
      if (++lines_ > kMaxRecipeLines) {
        return fail(where + " is beyond the " + std::to_string(kMaxRecipeLines) +
                    " lines that recipes may hold together");
      }
      if (line[0] == '@') {
        if (line.size() == 1) return fail(where + " is an @ without a file name");
        const std::string other =
            inFolder(folder, platform::pathFromText(std::string(line.substr(1))));
        // `out` is the same list, so the inner recipe's arguments land exactly where its line
        // stands.
        if (!expand(other, path, out)) return false;
      } else {
        const std::string argument(line);
        out.push_back(argumentInFolder({argument, platform::pathFromText(argument)}, folder));
      }
    }
    open_.pop_back();
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool fail(std::string error) {
    error_ = std::move(error);
    return false;
  }

  const RecipeReader& read_;
  // The chain from the command line's recipe to the one being read, outermost first.
  std::vector<OpenRecipe> open_;
  std::size_t lines_ = 0;
  std::string error_;
};

}  // namespace

RecipeFile readRecipeFile(const std::string& path) {
  RecipeFile file;
  MappedFile mapped;
  try {
    mapped.open(path.c_str(), true, 0);
  } catch (const OpenFailure& failure) {
    // An empty file is an empty recipe.
    if (failure.code() != platform::kEmptyFileError) {
      file.problem = openFailure(path, failure.code(), "the recipe ");
      return file;
    }
  }
  if (!platform::fileIdentity(path.c_str(), file.identity)) {
    file.problem = openFailure(path, platform::lastError(), "the recipe ");
    return file;
  }
  const auto bytes = mapped.bytes();
  // Tested on the mapping, before the text is copied into memory.
  if (bytes.size() > kMaxRecipeBytes) {
    file.problem = "the recipe " + quoted(path) + " is " + std::to_string(bytes.size()) +
                   " bytes, more than the " + std::to_string(kMaxRecipeBytes) +
                   " a recipe may hold";
    return file;
  }
  file.text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return file;
}

bool namesArgumentFiles(const std::vector<Argument>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i].path.starts_with('@')) return true;
  }
  return false;
}

ArgumentList expandArgumentFiles(const std::vector<Argument>& arguments, const RecipeReader& read) {
  ArgumentList list;
  Expansion expansion(read);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& path = arguments[i].path;
    // Argument 0 is the program's own name, kept even if it begins with "@".
    if (i == 0 || !path.starts_with('@')) {
      list.arguments.push_back(arguments[i]);
    } else if (path.size() == 1) {
      list.error = "an @ argument without a file name";
      break;
    } else if (!expansion.expand(path.substr(1), "", list.arguments)) {
      list.error = expansion.error();
      break;
    }
  }
  // Drops what was expanded before the error, so no caller can act on half a command line.
  if (!list.error.empty()) list.arguments.clear();
  return list;
}

}  // namespace quillmap
