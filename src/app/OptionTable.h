// The command line as an ordered list of name/value pairs. It knows no
// option names; the driver asks for the ones it understands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmap {

// One argument in both forms the program reads it in, kept together from
// where it enters to the option table, through recipes.
struct Argument {
  std::string text;  // what it says, as UTF-8: for values
  // The bytes as the system passed them (on Windows in the ANSI code page):
  // for names and file names.
  std::string path;
};

// The process's arguments, the program's name first; a null one is none.
std::vector<Argument> commandLineArguments(int argc, const char* const* argv);

struct OptionEntry {
  std::string name;                  // may be empty
  std::optional<std::string> value;  // absent without "=", may be empty; UTF-8
  // The value as the system passed it, which is how a file is named (on
  // Windows in the ANSI code page).
  std::optional<std::string> path;
};

// Where an argument's name begins: past one leading "-" or "/", or two
// leading dashes. It ends at the first "=" (platform::findEquals).
const char* optionNameStart(const char* argument);

class OptionTable {
 public:
  // Adds every argument after the program name.
  void parse(const std::vector<Argument>& arguments);
  void parse(int argc, const char* const* argv) { parse(commandLineArguments(argc, argv)); }
  // `valueText` is null or points just past the "=" inside `argument`. One
  // leading "-" or "/", or two leading dashes, are not part of the name.
  // `text` is the value as UTF-8, when that differs from `valueText`. False
  // for a null argument. Running out of memory is not caught here: an
  // argument dropped would change the request, so the driver reports it.
  bool add(const char* argument, const char* valueText, const char* text = nullptr);

  // The value of the first entry of that name, compared without case; null
  // when it has no value or no entry has that name.
  const std::string* lookup(const char* key) const;
  // The same entry's value for a file name.
  const std::string* lookupPath(const char* key) const;
  bool contains(const char* key) const;

  std::int32_t count() const { return count_; }
  std::int32_t capacity() const { return capacity_; }
  const OptionEntry& entry(std::int32_t i) const { return entries_[static_cast<std::size_t>(i)]; }

 private:
  const OptionEntry* find(const char* key) const;

  std::unique_ptr<OptionEntry[]> entries_;
  std::int32_t capacity_ = 0;
  std::int32_t count_ = 0;
};

}  // namespace quillmap
