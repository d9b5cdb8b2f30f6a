// Every option the program knows is documented: in the manual page and in
// the README's option table. The names come from the program's own table,
// so an option added there without its documentation fails here.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/KnownOptions.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

std::string sourceFile(const std::string& name) {
  return testing::readFile(std::string(QUILLMAP_TEST_DATA) + "/../../" + name);
}

std::string escaped(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

TEST(Manual, TheManualPageHasAnEntryForEveryOption) {
  const std::string page = sourceFile("quillmap.1");
  ASSERT_FALSE(page.empty());
  for (const KnownOption& option : kKnownOptions) {
    // A tagged paragraph (.TP, or .TQ for a second tag) naming the option.
    const std::regex entry("\\.T[PQ]\\n\\.B[IR]? [^\\n]*\\\\-" + escaped(option.name) +
                           "([= \"]|\\n)");
    EXPECT_TRUE(std::regex_search(page, entry)) << "no entry for -" << option.name;
  }
}

TEST(Manual, TheReadmeTableHasARowForEveryOption) {
  const std::string readme = sourceFile("README.md");
  ASSERT_FALSE(readme.empty());
  for (const KnownOption& option : kKnownOptions) {
    const std::regex row("\\n\\| [^\\n]*`" + escaped(option.name) + "`[^\\n]*\\|");
    EXPECT_TRUE(std::regex_search(readme, row)) << "no row for " << option.name;
  }
}

// The recipe argument is no option of the table: both documents show it.
TEST(Manual, RecipesAreDocumented) {
  EXPECT_NE(sourceFile("README.md").find("\nquillmap @map.txt\n"), std::string::npos);
  const std::string page = sourceFile("quillmap.1");
  const std::size_t synopsis = page.find(".SH SYNOPSIS\n");
  const std::string_view section =
      std::string_view(page).substr(synopsis, page.find(".SH ", synopsis + 1) - synopsis);
  EXPECT_NE(section.find("\n.BI @ "), std::string_view::npos) << section;
}

}  // namespace
}  // namespace quillmap
