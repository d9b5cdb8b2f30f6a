// The program's entry point as a function of its arguments and streams.
#pragma once

#include <ostream>

namespace quillmap {

inline constexpr const char* kVersion = "0.2";

// Exit statuses.
inline constexpr int kExitSuccess = 0;  // converted, or help asked for
inline constexpr int kExitFailure = 1;  // the conversion failed
inline constexpr int kExitUsage = 2;    // the command line is incomplete

// Parses the arguments (the program name first), runs the conversion they
// describe or prints the usage text, and returns the exit status.
int runProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

void printUsage(std::ostream& out);

}  // namespace quillmap
