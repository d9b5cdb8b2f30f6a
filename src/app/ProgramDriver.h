// The program's entry point as a function of its arguments and streams.
#pragma once

#include <ostream>

#include "app/ExitStatus.h"
#include "app/Version.h"
#include "convert/ConversionRequest.h"

namespace quillmap {

// Which of the program's streams are terminals, where a user watches.
struct Terminals {
  bool out = false;
  bool err = false;
};

// Parses the arguments (the program name first), runs the conversion they
// describe or prints the usage text, and returns the exit status. Running
// out of memory anywhere is reported here.
int runProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               Terminals terminals = {});

// Runs one conversion and prints its result line to `out` (to `err` when
// the document itself goes to standard output) and its reason and warnings
// to `err`; returns the exit status. A Failure thrown below is turned into
// the reason and the status here and nowhere else.
int run(const ConversionRequest& request, std::ostream& out, std::ostream& err,
        Terminals terminals = {});

void printUsage(std::ostream& out);

}  // namespace quillmap
