// A record filter in the grammar of OGR's attribute filters, so that an
// expression written for ogr2ogr -where works here: comparisons, AND, OR,
// NOT, parentheses, IN, BETWEEN, LIKE with % and _, IS [NOT] NULL, numbers
// and 'text' literals, field names bare or in double quotes in any letter
// case. Nulls follow SQL's three-valued logic: a record is kept only where
// the expression is true.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diag/Failure.h"
#include "shapefile/AttributeTable.h"
#include "shapefile/RowSelection.h"

namespace quillmap {

// Why an expression does not parse, and where: `position` is the byte of
// the expression the reason is about. Its status is that of a command line
// that cannot be used.
class ExpressionError : public Failure {
 public:
  static constexpr int kUsageStatus = 2;
  ExpressionError(const std::string& reason, std::size_t position)
      : Failure(reason, kUsageStatus), position_(position) {}
  std::size_t position() const noexcept { return position_; }

 private:
  std::size_t position_;
};

class WhereExpression {
 public:
  // Throws ExpressionError for a text that does not parse.
  static WhereExpression parse(std::string_view text);

  // The field names the expression reads, as written, in order.
  std::vector<std::string> fieldNames() const;

  // Resolves the field names in the table and checks the types compared.
  // Throws Failure of status 2 for a name the table has no readable field
  // of (with the nearest name) and for text compared with a number.
  void bind(const AttributeTable& table);

  // Evaluates every row of the bound table, on up to `threads` threads.
  RowSelection select(const AttributeTable& table, unsigned threads) const;

  enum class Truth : std::uint8_t { False, True, Unknown };
  // One row's truth; a row past the table's reads as all nulls.
  Truth evaluate(const AttributeTable& table, std::uint64_t row, std::vector<std::string>& scratch) const;

  enum class Kind : std::uint8_t {
    Or, And, Not, Compare, In, Between, Like, IsNull,  // conditions
    Field, Number, Text,                               // values
  };
  enum class Op : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

 private:
  struct Node {
    Kind kind;
    Op op = Op::Eq;
    bool negated = false;        // NOT IN, NOT BETWEEN, NOT LIKE, IS NOT NULL
    std::vector<std::uint32_t> children = {};
    double number = 0;
    std::string text = {};       // a literal's text; a field's name as written
    std::size_t position = 0;    // where it begins in the expression
    std::size_t field = 0;       // once bound
    std::size_t slot = 0;        // a field reference's scratch text
    bool asNumber = false;       // a field read as a number, once bound
  };
  class Parser;
  struct Value;
  Value valueOf(const Node& node, const AttributeTable& table, std::uint64_t row,
                std::vector<std::string>& scratch) const;
  Truth truthOf(std::uint32_t index, const AttributeTable& table, std::uint64_t row,
                std::vector<std::string>& scratch) const;
  void bindNode(std::uint32_t index, const AttributeTable& table);

  std::vector<Node> nodes_;
  std::uint32_t root_ = 0;
  std::size_t slots_ = 0;
  std::string text_;
};

// "-where=TEXT: reason" and, under it, a caret at the place the reason is
// about, when the line begins `indent` characters before "-where=".
std::string whereErrorLines(std::string_view text, const ExpressionError& error, std::size_t indent);

}  // namespace quillmap
