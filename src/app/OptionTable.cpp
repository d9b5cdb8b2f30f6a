/*
 * Turns the process's arguments into name/value entries and answers lookups by name.
 * commandLineArguments pairs each argument's UTF-8 text with its original bytes, parse splits both
 * forms at their "=", and add appends the entry to an array. Entries stay in the order given and
 * repeated names are kept, so the search from the front lets the first one win.
 */
#include "app/OptionTable.h"

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace quillmap {

std::vector<Argument> commandLineArguments(int argc, const char* const* argv) {
  const std::vector<std::string> text = platform::argumentText(argc, argv);
  std::vector<Argument> arguments;
  for (int i = 0; i < argc; ++i) {
    // A null argv[0] still gets an empty entry, because parse skips index 0 as the program's name;
    // without it the first real argument would be lost.
    if (i > 0 && argv[i] == nullptr) continue;
    arguments.push_back({text[static_cast<std::size_t>(i)], argv[i] ? argv[i] : ""});
  }
  return arguments;
}

void OptionTable::parse(const std::vector<Argument>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const Argument& argument = arguments[i];
    const char* equals = platform::findEquals(argument.path.c_str());
    const std::size_t textEquals = argument.text.find('=');
    const bool textValue = equals != nullptr && textEquals != std::string::npos;
    add(argument.path.c_str(), equals ? equals + 1 : nullptr,
        textValue ? argument.text.c_str() + textEquals + 1 : nullptr);
  }
}

const char* optionNameStart(const char* argument) {
  // --width, as GNU programs take it
  if (argument[0] == '-' && argument[1] == '-') return argument + 2;
  if (*argument == '-' || *argument == '/') return argument + 1;
  return argument;
}

bool OptionTable::add(const char* argument, const char* valueText, const char* text) {
  if (argument == nullptr) return false;
  const char* name = optionNameStart(argument);
  OptionEntry entry;
  if (valueText != nullptr) {
    // valueText - 1 is the "=": "-width=5" gives the name "width" and the value "5".
    entry.name.assign(name, static_cast<std::size_t>(valueText - 1 - name));
    entry.value.emplace(text ? text : valueText);
    entry.path.emplace(valueText);
  } else {
    entry.name.assign(name);
  }
  // Moving to a larger array ends the life of the old entries, so pointers from earlier lookups
  // must not be kept across an add.
  if (count_ == capacity_) {
    std::unique_ptr<OptionEntry[]> larger(new OptionEntry[static_cast<std::size_t>(capacity_) + 4]);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count_); ++i) {
      larger[i] = std::move(entries_[i]);
    }
    entries_ = std::move(larger);
    capacity_ += 4;
  }
  entries_[static_cast<std::size_t>(count_++)] = std::move(entry);
  return true;
}

const OptionEntry* OptionTable::find(const char* key) const {
  for (std::size_t i = 0; i < static_cast<std::size_t>(count_); ++i) {
    // The first match counts even without a value: after "-width -width=5", lookup("width") gives
    // null.
    if (platform::namesEqual(entries_[i].name.c_str(), key)) return &entries_[i];
  }
  return nullptr;
}

const std::string* OptionTable::lookup(const char* key) const {
  const OptionEntry* entry = find(key);
  return entry && entry->value ? &*entry->value : nullptr;
}

const std::string* OptionTable::lookupPath(const char* key) const {
  const OptionEntry* entry = find(key);
  return entry && entry->path ? &*entry->path : nullptr;
}

// True also for a name given without "=", for which lookup gives null.
bool OptionTable::contains(const char* key) const { return find(key) != nullptr; }

}  // namespace quillmap
