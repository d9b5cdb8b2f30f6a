// Writes the golden test's documents as the program now makes them:
//   golden_documents <quillmap> <folder>
// One line a document: "changed" or "same". A run that fails or warns
// otherwise than its case says writes nothing for that case and makes the
// exit status 1, so that no failure is kept as the expected document.
#include <cstdio>
#include <string>

#include "app/GoldenCases.h"
#include "support/TempDir.h"

int main(int argc, char** argv) {
  using namespace quillmap;
  if (argc != 3) {
    std::fprintf(stderr, "usage: golden_documents <quillmap> <folder>\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string folder = argv[2];
  int status = 0;
  for (const golden::GoldenCase& c : golden::cases()) {
    testing::TempDir dir;
    std::string document;
    const golden::ProgramRun run = golden::convert(program, c, dir, document);
    if (run.exitCode != 0 || run.err != c.err) {
      std::fprintf(stderr, "%s: exit status %d, standard error:\n%s", c.document, run.exitCode,
                   run.err.c_str());
      status = 1;
      continue;
    }
    const std::string path = folder + "/" + c.document;
    std::string before;
    try {
      before = testing::readFile(path);
    } catch (const std::runtime_error&) {
    }
    if (before == document) {
      std::printf("same     %s\n", c.document);
      continue;
    }
    testing::writeFile(path, document);
    std::printf("changed  %s\n", c.document);
  }
  return status;
}
