// The program's entry point as a function of its arguments and streams.
#pragma once

#include <ostream>

#include "app/ExitStatus.h"
#include "app/Version.h"
#include "convert/ConversionRequest.h"

namespace quillmap {

// Parses the arguments (the program name first), runs the conversion they
// describe or prints the usage text, and returns the exit status.
int runProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// Runs one conversion and prints its result line to `out` and its reason
// and warnings to `err`; returns the exit status.
int run(const ConversionRequest& request, std::ostream& out, std::ostream& err);

void printUsage(std::ostream& out);

}  // namespace quillmap
