/*
 * Works out which table rows a layer uses: one function joins a CSV to the attribute table, the
 * other turns the filter expression into a row selection. Both gather the readers' warnings in a
 * vector, pass them to the sink behind the quoted file name, and rethrow read failures with such a
 * prefix. A join made by the first can be handed to the second, which then reads its table with
 * that join.
 */
#include "convert/RecordFilter.h"

#include <string>
#include <vector>

#include "diag/Failure.h"
#include "filter/WhereExpression.h"
#include "shapefile/AttributeTable.h"
#include "text/Ascii.h"

namespace quillmap {

namespace {

// An expression without names passes. The cast matters where char is signed: a byte such as 0xC3
// would be negative there and slip under 0x80.
bool asciiNames(const WhereExpression& expression) {
  for (const std::string& name : expression.fieldNames()) {
    for (char c : name) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
  }
  return true;
}

// Whether a field the expression names is a text field (or none, which the
// decoded table then reports).
bool readsText(const WhereExpression& expression, const AttributeTable& table) {
  for (const std::string& name : expression.fieldNames()) {
    const std::optional<std::size_t> field = table.findField(name);
    if (!field || table.fields()[*field].type == FieldType::Text) return true;
  }
  return false;
}

}  // namespace

void prepareJoin(const LayerInputs& inputs, const LayerRequest& request, unsigned threads, WarningSink& told,
                 LayerJoin& join) {
  if (request.joinPath.empty()) return;
  if (request.joinField.empty()) throw Failure("-join needs -joinkey=FIELD[:COLUMN]", 2);
  const std::string file = text::quoted(request.joinPath);
  std::vector<std::string> warnings;
  // Clears after telling because the same vector later collects the join's warnings; otherwise
  // those of the CSV read would be told twice.
  auto tell = [&] {
    for (const std::string& line : warnings) told.warn(WarningKind::Table, file + ": " + line);
    warnings.clear();
  };
  try {
    join.csv = CsvTable::read(inputs.join, warnings, threads);
  } catch (const Failure& failure) {
    tell();
    throw Failure(file + ": " + failure.what());
  }
  tell();
  // The join points into the LayerJoin's own CSV, so that object must stay where it is while the
  // join is used. With no column given, the field's name serves for both: field ID looks for
  // column ID.
  join.join = {&*join.csv, request.joinField, request.joinColumn.empty() ? request.joinField : request.joinColumn};
  std::optional<std::string_view> encoding;
  if (request.attributes.encoding) encoding = *request.attributes.encoding;
  // The table's own warnings are told by the options that read it.
  std::vector<std::string> tableWarnings;
  try {
    join.table = readDecodedTable(inputs.table, encoding, inputs.tableCodePage, tableWarnings);
  } catch (const Failure& failure) {
    throw Failure(text::quoted(request.input.dbfPath) + ": " + failure.what());
  }
  try {
    join.counts = join.table->join(*join.csv, join.join.field, join.join.column, warnings, threads);
  } catch (const Failure& failure) {
    throw Failure(file + ": " + failure.what());
  }
  join.join.table = &*join.table;
  tell();
}

std::optional<RowSelection> selectRecords(const LayerInputs& inputs, const LayerRequest& request, unsigned threads,
                                          WarningSink& told, const TableJoin* join) {
  // No selection means no filter, which differs from a selection that keeps no rows.
  if (request.where.empty()) return std::nullopt;
  std::optional<WhereExpression> expression;
  try {
    expression = WhereExpression::parse(request.where);
  } catch (const ExpressionError& error) {
    throw Failure("-where=" + request.where + ": " + error.what(), error.status());
  }
  if (inputs.table.empty()) throw Failure("-where needs the attribute table (.dbf), which is missing");
  std::vector<std::string> warnings;
  std::optional<std::string_view> encoding;
  if (request.attributes.encoding) encoding = *request.attributes.encoding;
  const bool tells = !request.attributes.wanted() && !request.theme.needsTable();
  auto tell = [&] {
    if (!tells) return;
    for (const std::string& line : warnings) {
      told.warn(WarningKind::Table, text::quoted(request.input.dbfPath) + ": " + line);
    }
  };
  std::optional<AttributeTable> table;
  try {
    // Numbers, dates and logicals read the same in any encoding: the text
    // is scanned for its encoding only when a text field is compared, or a
    // name is not ASCII.
    if (!encoding && join == nullptr && asciiNames(*expression)) {
      // This plain read takes neither encoding nor join, hence the conditions above. If a text
      // field turns out to be named, the table is dropped and the decoded read below replaces it.
      table = AttributeTable::read(inputs.table);
      if (!readsText(*expression, *table)) {
        // The plain read leaves its warnings in the table, so they are copied to where tell looks.
        warnings = table->warnings();
        tell();
        expression->bind(*table);
        return expression->select(*table, threads);
      }
    }
    table = readDecodedTable(inputs.table, encoding, inputs.tableCodePage, warnings, join);
  } catch (const Failure& failure) {
    tell();
    throw Failure(text::quoted(request.input.dbfPath) + ": " + failure.what());
  }
  tell();
  expression->bind(*table);
  return expression->select(*table, threads);
}

}  // namespace quillmap
