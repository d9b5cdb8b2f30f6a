#include <iostream>
#include <new>

#include "app/ProgramDriver.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
  quillmap::platform::prepareProcess("Conver shp to svg failed.\n");
  try {
    using quillmap::platform::isTerminal;
    using quillmap::platform::StandardStream;
    const quillmap::Terminals terminals{isTerminal(StandardStream::Output),
                                        isTerminal(StandardStream::Error)};
    return quillmap::runProgram(argc, argv, std::cout, std::cerr, terminals);
  } catch (const std::bad_alloc&) {
    std::cout << "Conver shp to svg failed." << std::endl;
    std::cerr << "quillmap: out of memory" << std::endl;
    return quillmap::kExitFailure;
  }
}
