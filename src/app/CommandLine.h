// The command line read into what the program is to do: print the usage
// text and stop, or run a conversion request. Every option is read here and
// nowhere else.
#pragma once

#include <string>
#include <vector>

#include "app/OptionTable.h"
#include "convert/ConversionRequest.h"

namespace quillmap {

struct CommandLine {
  enum class Action {
    ShowUsage,  // print the usage text and exit with `exitStatus`
    Convert,    // run `request`
  };
  Action action = Action::ShowUsage;
  int exitStatus = 0;
  ConversionRequest request;
  // Values taken only in part, in the order they were read; one line each,
  // without a prefix.
  std::vector<std::string> warnings;
  // A value that cannot be used at all, without a prefix: the program says
  // so and stops with `exitStatus` (the usage status) instead of converting.
  std::string error;
};

// Reads the arguments, the program name first. When a name is given twice,
// the first one counts.
CommandLine parseCommandLine(const std::vector<Argument>& arguments);
inline CommandLine parseCommandLine(int argc, const char* const* argv) {
  return parseCommandLine(commandLineArguments(argc, argv));
}

}  // namespace quillmap
