// The browser's entry: the page's worker holds the dropped files in memory
// (platform/MemoryFiles.h), runs the program's own driver over a command
// line, and takes the document and the two streams' text back. The page
// thus gives the program's bytes and messages, whatever the options.
#include <emscripten/emscripten.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/ProgramDriver.h"
#include "platform/MemoryFiles.h"

namespace {

std::string outputText;
std::string errorText;

}  // namespace

extern "C" {

// Room for a file of `size` bytes, for the worker to copy it into; null
// when memory runs out.
EMSCRIPTEN_KEEPALIVE std::uint8_t* quillmap_hold(const char* name, std::size_t size) {
  return quillmap::platform::holdFile(name, size);
}

EMSCRIPTEN_KEEPALIVE void quillmap_drop(const char* name) { quillmap::platform::dropFile(name); }

// The held file's bytes and their count; null and 0 for none.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* quillmap_file_bytes(const char* name) {
  return quillmap::platform::holdsFile(name) ? quillmap::platform::heldFile(name).data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_file_size(const char* name) {
  return quillmap::platform::heldFile(name).size();
}

// Runs the program over `argc` arguments, its name first; returns the exit
// status. The streams' text stays until the next run.
EMSCRIPTEN_KEEPALIVE int quillmap_run(int argc, const char* const* argv) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = quillmap::runProgram(argc, argv, out, err);
  outputText = out.str();
  errorText = err.str();
  return status;
}

EMSCRIPTEN_KEEPALIVE const char* quillmap_output_text() { return outputText.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* quillmap_error_text() { return errorText.c_str(); }

}  // extern "C"
