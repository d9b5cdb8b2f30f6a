// The program run in this process on a command line, as main runs it: its
// exit status and what it wrote to standard output and standard error.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "app/ProgramDriver.h"

namespace quillmap::testing {

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

inline ProgramRun runProgramWith(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"quillmap"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = runProgram(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

}  // namespace quillmap::testing
