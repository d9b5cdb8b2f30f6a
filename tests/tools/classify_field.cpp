// Prints the classes quillmap makes of a number field of a .dbf table:
//   classify_field <table.dbf> <field> <quantile|equal|natural> <classes>
// One line of thresholds, then one line a row: the row's class, or "null".
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "shapefile/AttributeTable.h"
#include "shapefile/MappedFile.h"
#include "theme/Classification.h"

// Wrong usage exits with 2, an unreadable table or unknown field with 1; both are found before
// anything goes to standard output.
int main(int argc, char** argv) {
  using namespace quillmap;
  if (argc != 5) {
    std::fprintf(stderr, "usage: classify_field <table.dbf> <field> <quantile|equal|natural> <classes>\n");
    return 2;
  }
  MappedFile file;
  // Optional, because the table exists only once the read inside the try has succeeded, and the
  // code after it still needs it.
  std::optional<AttributeTable> table;
  try {
    file.open(argv[1], true, 0);
    table = AttributeTable::read(file.bytes());
  } catch (const Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", argv[1], failure.what());
    return 1;
  }
  std::optional<std::size_t> field = table->findField(argv[2]);
  if (!field) {
    std::fprintf(stderr, "no field %s\n", argv[2]);
    return 1;
  }
  const std::string_view name = argv[3];
  // A name other than equal or natural selects quantile.
  const BreakMethod method = name == "equal" ? BreakMethod::EqualInterval
                             : name == "natural" ? BreakMethod::Natural
                                                 : BreakMethod::Quantile;
  // One entry a record, empty for deleted and null ones, keeps output lines in step with the
  // records. The thresholds come from the numbers alone: 5, deleted, 7 gives three rows but two
  // values.
  std::vector<std::optional<double>> rows;
  std::vector<double> values;
  for (std::uint64_t row = 0; row < table->rowCount(); ++row) {
    rows.push_back(table->isDeleted(row) ? std::nullopt : table->number(row, *field));
    if (rows.back()) values.push_back(*rows.back());
  }
  const NumberClasses classes = computeClasses(values, method, std::stoi(argv[4]));
  // 17 significant digits are enough to read back the same double.
  for (double t : classes.thresholds) std::printf("%.17g ", t);
  // Printed even without thresholds, so the rows start on the second line.
  std::printf("\n");
  for (const auto& value : rows) {
    if (value) {
      std::printf("%d\n", classes.classOf(*value));
    } else {
      std::printf("null\n");
    }
  }
  return 0;
}
