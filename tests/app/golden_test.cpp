// The program as a user runs it: small shapefiles made here, converted by the
// quillmap binary, and the documents compared byte for byte with the
// expected ones in tests/golden. A change of output is written there by
// `cmake --build build --target update_golden`, to be reviewed in the diff.
#include <gtest/gtest.h>

#include <string>

#include "app/GoldenCases.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

std::string golden(const std::string& name) {
  return testing::readFile(std::string(QUILLMAP_TEST_DATA) + "/../golden/" + name);
}

TEST(Golden, ConvertsSmallFilesToTheExpectedDocuments) {
  for (const golden::GoldenCase& c : golden::cases()) {
    SCOPED_TRACE(c.document);
    testing::TempDir dir;
    std::string document;
    const golden::ProgramRun run = golden::convert(QUILLMAP_BINARY, c, dir, document);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "Conver shp to svg successful.\n");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(document, golden(c.document));
  }
}

}  // namespace
}  // namespace quillmap
