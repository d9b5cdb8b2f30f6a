/*
 * Prepares the process, finds out which output streams are terminals and hands them with the
 * arguments to runProgram, whose result becomes the exit status.
 */
#include <iostream>

#include "app/ProgramDriver.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
  quillmap::platform::prepareProcess("Conver shp to svg failed.\n");
  using quillmap::platform::isTerminal;
  using quillmap::platform::StandardStream;
  const quillmap::Terminals terminals{isTerminal(StandardStream::Output),
                                      isTerminal(StandardStream::Error)};
  return quillmap::runProgram(argc, argv, std::cout, std::cerr, terminals);
}
