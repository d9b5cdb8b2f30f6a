#include <iostream>
#include <new>

#include "app/ProgramDriver.h"

int main(int argc, char** argv) {
  try {
    return quillmap::runProgram(argc, argv, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cout << "Conver shp to svg failed." << std::endl;
    std::cerr << "quillmap: out of memory" << std::endl;
    return quillmap::kExitFailure;
  }
}
