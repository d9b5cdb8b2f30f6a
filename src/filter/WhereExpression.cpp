/*
 * Turns the text of a -where condition into a flat array of nodes and decides with it which rows
 * of an attribute table are kept. Lexer cuts the text into lexemes; Parser descends over them and
 * appends nodes whose children are indexes into the array. bind() then ties the field nodes to the
 * table's columns and settles each comparison as numeric or textual, which has to happen before a
 * row is evaluated. truthOf() walks the bound nodes for one row in three-valued logic, and
 * select() does so for the whole table in ranges that share the nodes and bring their own scratch
 * strings.
 */
#include "filter/WhereExpression.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>

#include "platform/ParallelRanges.h"
#include "text/Ascii.h"
#include "text/NearestName.h"

namespace quillmap {

namespace {

// Parentheses and NOTs nest at most this deep: the parser and the
// evaluation recurse.
constexpr int kMaxDepth = 200;

// Name covers keywords as well as bare field names; isKeyword() tells them apart by the text.
// QuotedName is a field name in double quotes and is never taken for a keyword.
enum class Token : std::uint8_t { End, Name, QuotedName, Number, Text, Op, Open, Close, Comma, Minus };

struct Lexeme {
  Token token = Token::End;
  // Byte offsets into the source, quotes included, whereas `text` holds the content with doubled
  // quotes undone: 'it''s' spans 7 bytes and has the text it's.
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;  // a name, a literal's text or an operator
  double number = 0;
};

// Bytes from 0x80 up are taken without decoding, so a UTF-8 field name can stand without quotes.
// The cast is needed where char is signed: such bytes would be negative there and fail the
// comparison.
bool isNameStart(char c) { return text::isAsciiLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
bool isNameChar(char c) { return isNameStart(c) || text::isAsciiDigit(c); }

// Offsets count from 0 and the message from 1, so offset 4 is "at character 5".
std::string shownAt(std::string_view text, std::size_t position) {
  if (position >= text.size()) return "at its end";
  return "at character " + std::to_string(position + 1);
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // Throws ExpressionError with the offset of the trouble. Once the text is used up it returns
  // End, and does so again on further calls, as at_ no longer moves.
  Lexeme next() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n')) ++at_;
    Lexeme l;
    l.begin = at_;
    if (at_ >= text_.size()) {
      l.end = at_;
      return l;
    }
    const char c = text_[at_];
    if (c == '\'' || c == '"') {
      l.token = c == '\'' ? Token::Text : Token::QuotedName;
      ++at_;
      for (;;) {
        if (at_ >= text_.size()) {
          throw ExpressionError(std::string(c == '\'' ? "the text" : "the field name") + " begun " +
                                    shownAt(text_, l.begin) + " has no closing " + (c == '\'' ? "'" : "\""),
                                l.begin);
        }
        // A doubled quote stands for one quote inside the literal; a single one closes it. The
        // other kind of quote needs no doubling.
        if (text_[at_] == c) {
          if (at_ + 1 < text_.size() && text_[at_ + 1] == c) {
            l.text += c;
            at_ += 2;
            continue;
          }
          ++at_;
          break;
        }
        l.text += text_[at_++];
      }
    } else if (text::isAsciiDigit(c) || (c == '.' && at_ + 1 < text_.size() && text::isAsciiDigit(text_[at_ + 1]))) {
      l.token = Token::Number;
      // Takes digits and dots greedily and leaves the judging to from_chars: 1.2.3 is scanned
      // whole but read only as far as 1.2, so the end pointers differ and it is refused.
      std::size_t end = at_;
      while (end < text_.size() && (text::isAsciiDigit(text_[end]) || text_[end] == '.')) ++end;
      // An e belongs to the number just when a digit follows it, with or without a sign between.
      // In 5e the number ends after the 5, and the e left behind is a name character, which makes
      // it an error below.
      if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < text_.size() && (text_[e] == '+' || text_[e] == '-')) ++e;
        if (e < text_.size() && text::isAsciiDigit(text_[e])) {
          end = e;
          while (end < text_.size() && text::isAsciiDigit(text_[end])) ++end;
        }
      }
      const auto [ptr, ec] = std::from_chars(text_.data() + at_, text_.data() + end, l.number);
      // Three refusals in one: a value out of double's range, a scan not read to its end, and a
      // name character right after the number, as in 12abc, which would otherwise split into a
      // number and a name.
      if (ec != std::errc() || ptr != text_.data() + end || (end < text_.size() && isNameChar(text_[end]))) {
        throw ExpressionError("a number " + shownAt(text_, at_) + " is not one", at_);
      }
      at_ = end;
    } else if (isNameStart(c)) {
      l.token = Token::Name;
      while (at_ < text_.size() && isNameChar(text_[at_])) l.text += text_[at_++];
    } else if (c == '(' || c == ')' || c == ',' || c == '-') {
      l.token = c == '(' ? Token::Open : c == ')' ? Token::Close : c == ',' ? Token::Comma : Token::Minus;
      ++at_;
    } else if (c == '=' || c == '<' || c == '>' || c == '!') {
      l.token = Token::Op;
      std::size_t length = 1;
      if (at_ + 1 < text_.size()) {
        const char d = text_[at_ + 1];
        if ((c == '<' && (d == '>' || d == '=')) || (c == '>' && d == '=') || (c == '!' && d == '=')) length = 2;
      }
      if (c == '!' && length == 1) throw ExpressionError("'!' " + shownAt(text_, at_) + " is not an operator; != is", at_);
      l.text = std::string(text_.substr(at_, length));
      at_ += length;
    } else {
      throw ExpressionError("'" + std::string(1, c) + "' " + shownAt(text_, at_) + " is not part of an expression", at_);
    }
    l.end = at_;
    return l;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool isKeyword(const Lexeme& l, std::string_view word) {
  return l.token == Token::Name && text::equalsIgnoringCase(l.text, word);
}

// These words cannot be bare field names. A column with such a name has to be written in double
// quotes, which gives a QuotedName and passes this test by.
bool isReserved(const Lexeme& l) {
  for (std::string_view word : {"AND", "OR", "NOT", "IN", "BETWEEN", "LIKE", "IS", "NULL"}) {
    if (isKeyword(l, word)) return true;
  }
  return false;
}

// SQL's LIKE: % any run, _ one character (one UTF-8 sequence), ASCII
// letters in any case.
bool likeMatches(std::string_view value, std::string_view pattern) {
  // Counts a lead byte and the continuation bytes (10xxxxxx) after it, so that _ and the steps of
  // % never stop inside a character.
  auto sequenceLength = [](std::string_view s, std::size_t at) {
    std::size_t n = 1;
    while (at + n < s.size() && (static_cast<unsigned char>(s[at + n]) & 0xC0) == 0x80) ++n;
    return n;
  };
  std::size_t v = 0, p = 0;
  // The place to fall back to: the pattern just after the last % and the value position its run
  // now reaches. With "abcbd" and "a%bd", the b at 1 matches but c is not d; the run then grows
  // over b and c, and the match resumes at the b at 3 and succeeds. Only the last % needs keeping,
  // as an earlier one could gain nothing by growing.
  std::size_t starP = std::string_view::npos, starV = 0;
  while (v < value.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      starP = ++p;
      starV = v;
    } else if (p < pattern.size() && pattern[p] == '_') {
      v += sequenceLength(value, v);
      ++p;
    } else if (p < pattern.size() && text::toLowerAscii(pattern[p]) == text::toLowerAscii(value[v])) {
      ++v;
      ++p;
    } else if (starP != std::string_view::npos) {
      starV += sequenceLength(value, starV);
      v = starV;
      p = starP;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

}  // namespace

// One operand's value for one row. `text` is a view into a node or a scratch slot, so it must not
// outlive the next read of the same field node.
struct WhereExpression::Value {
  enum class Type : std::uint8_t { Null, Number, Text } type = Type::Null;
  double number = 0;
  std::string_view text;
};

// Recursive descent with one lexeme of lookahead in current_, which the constructor fills, so even
// constructing a Parser can throw. OR binds loosest, then AND, then NOT, then the comparisons.
// Nodes refer to each other by index because nodes_ may move its storage as it grows; children are
// added before their parent, so the root comes last.
class WhereExpression::Parser {
 public:
  Parser(std::string_view text, std::vector<Node>& nodes) : text_(text), lexer_(text), nodes_(nodes) { advance(); }

  std::uint32_t whole() {
    const std::uint32_t root = orExpression(0);
    if (current_.token != Token::End) fail("an operator or the end is expected");
    return root;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    // Quotes the source rather than the lexeme's text, so that a literal shows up with its quotes
    // as typed.
    std::string found = current_.token == Token::End
                            ? ""
                            : ", not '" + std::string(text_.substr(current_.begin, current_.end - current_.begin)) + "'";
    throw ExpressionError(what + " " + shownAt(text_, current_.begin) + found, current_.begin);
  }
  void advance() { current_ = lexer_.next(); }
  std::uint32_t add(Node node) {
    nodes_.push_back(std::move(node));
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }
  void deeper(int depth) const {
    if (depth > kMaxDepth) fail("the expression nests more than " + std::to_string(kMaxDepth) + " deep");
  }
  // Rests on the order of Kind: the kinds that yield a truth value come before Field, and those
  // that yield a value from Field on. A new kind has to be put on the right side.
  bool isCondition(std::uint32_t index) const { return nodes_[index].kind < Kind::Field; }

  std::uint32_t orExpression(int depth) {
    deeper(depth);
    std::uint32_t left = andExpression(depth);
    while (isKeyword(current_, "OR")) {
      const std::size_t at = current_.begin;
      advance();
      const std::uint32_t right = andExpression(depth);
      // Chains lean to the left: a OR b OR c becomes (a OR b) OR c.
      left = add({.kind = Kind::Or, .children = {left, right}, .position = at});
    }
    return left;
  }
  std::uint32_t andExpression(int depth) {
    std::uint32_t left = notExpression(depth);
    while (isKeyword(current_, "AND")) {
      const std::size_t at = current_.begin;
      advance();
      const std::uint32_t right = notExpression(depth);
      left = add({.kind = Kind::And, .children = {left, right}, .position = at});
    }
    return left;
  }
  std::uint32_t notExpression(int depth) {
    // A run of NOTs is counted, not recursed into.
    std::size_t nots = 0;
    const std::size_t at = current_.begin;
    while (isKeyword(current_, "NOT")) {
      ++nots;
      advance();
    }
    std::uint32_t inner = predicate(depth);
    // An even run cancels out and adds no node. That holds in three-valued logic too, since the
    // negation of Unknown is Unknown.
    if (nots % 2 == 1) inner = add({.kind = Kind::Not, .children = {inner}, .position = at});
    return inner;
  }
  // Reads one operand and lets the next lexeme choose the form. The left side is checked to be a
  // value only once an operator demands it, because operand() also returns a condition in
  // parentheses, which may stand alone. What comes back is a condition in each case, so
  // parentheses cannot wrap a plain value: (5) = 3 fails at the closing one.
  std::uint32_t predicate(int depth) {
    const std::size_t start = current_.begin;
    const std::uint32_t left = operand(depth);
    if (current_.token == Token::Op) {
      const std::string op = current_.text;
      advance();
      expectValue(left, start);
      const std::size_t at = current_.begin;
      const std::uint32_t right = operand(depth);
      expectValue(right, at);
      const Op code = op == "=" ? Op::Eq : op == "<>" || op == "!=" ? Op::Ne : op == "<" ? Op::Lt
                      : op == "<=" ? Op::Le : op == ">" ? Op::Gt : Op::Ge;
      return add({.kind = Kind::Compare, .op = code, .children = {left, right}, .position = start});
    }
    bool negated = false;
    if (isKeyword(current_, "IS")) {
      advance();
      if (isKeyword(current_, "NOT")) {
        negated = true;
        advance();
      }
      if (!isKeyword(current_, "NULL")) fail("NULL is expected");
      advance();
      expectValue(left, start);
      return add({.kind = Kind::IsNull, .negated = negated, .children = {left}, .position = start});
    }
    // This is the NOT after a value, as in x NOT IN (1, 2); a leading NOT has already been taken
    // by notExpression(). It ends up in the node's `negated` flag instead of a node of its own.
    if (isKeyword(current_, "NOT")) {
      negated = true;
      advance();
      if (!isKeyword(current_, "IN") && !isKeyword(current_, "BETWEEN") && !isKeyword(current_, "LIKE")) {
        fail("IN, BETWEEN or LIKE is expected after NOT");
      }
    }
    if (isKeyword(current_, "IN")) {
      advance();
      expectValue(left, start);
      if (current_.token != Token::Open) fail("'(' is expected after IN");
      advance();
      // The first child is the value tested, the others are the list. An empty list is refused,
      // since operand() finds no value at the closing parenthesis.
      Node node{.kind = Kind::In, .negated = negated, .children = {left}, .position = start};
      for (;;) {
        const std::size_t at = current_.begin;
        const std::uint32_t item = operand(depth);
        expectValue(item, at);
        node.children.push_back(item);
        if (current_.token == Token::Comma) {
          advance();
          continue;
        }
        if (current_.token != Token::Close) fail("',' or ')' is expected in the IN list");
        advance();
        break;
      }
      return add(std::move(node));
    }
    if (isKeyword(current_, "BETWEEN")) {
      advance();
      expectValue(left, start);
      std::size_t at = current_.begin;
      const std::uint32_t low = operand(depth);
      expectValue(low, at);
      // The AND between the bounds is consumed here, before andExpression() can see it. In a
      // BETWEEN 1 AND 5 AND b = 2 the first AND parts the bounds and the second joins two
      // conditions.
      if (!isKeyword(current_, "AND")) fail("AND is expected in BETWEEN");
      advance();
      at = current_.begin;
      const std::uint32_t high = operand(depth);
      expectValue(high, at);
      return add({.kind = Kind::Between, .negated = negated, .children = {left, low, high}, .position = start});
    }
    if (isKeyword(current_, "LIKE")) {
      advance();
      expectValue(left, start);
      // Only a literal will do, as truthOf() takes the pattern straight from the node's text
      // without reading a row.
      if (current_.token != Token::Text) fail("a 'pattern' is expected after LIKE");
      const std::uint32_t pattern = operand(depth);
      return add({.kind = Kind::Like, .negated = negated, .children = {left, pattern}, .position = start});
    }
    if (!isCondition(left)) fail("a comparison is expected");
    return left;
  }
  void expectValue(std::uint32_t index, std::size_t at) const {
    if (isCondition(index)) {
      throw ExpressionError("a value is expected " + shownAt(text_, at) + ", not a condition", at);
    }
  }
  std::uint32_t operand(int depth) {
    // A copy, because advance() overwrites current_ before the node is built.
    Lexeme l = current_;
    switch (l.token) {
      case Token::Open: {
        advance();
        // The one place where the depth grows. Starting from 0, 200 nested parentheses are
        // accepted and the 201st is refused.
        const std::uint32_t inner = orExpression(depth + 1);
        if (current_.token != Token::Close) fail("')' is expected");
        advance();
        return inner;
      }
      // The sign is joined to the literal here, as the lexer gives numbers without one. It applies
      // to numbers alone: a minus before a field name is an error. The node's position is that of
      // the sign.
      case Token::Minus:
        advance();
        if (current_.token != Token::Number) fail("a number is expected after '-'");
        l.number = -current_.number;
        advance();
        return add({.kind = Kind::Number, .number = l.number, .position = l.begin});
      case Token::Number:
        advance();
        return add({.kind = Kind::Number, .number = l.number, .position = l.begin});
      case Token::Text:
        advance();
        return add({.kind = Kind::Text, .text = l.text, .position = l.begin});
      case Token::QuotedName:
        advance();
        return add({.kind = Kind::Field, .text = l.text, .position = l.begin});
      case Token::Name:
        if (isReserved(l)) fail("a value is expected");
        advance();
        return add({.kind = Kind::Field, .text = l.text, .position = l.begin});
      default: fail(l.token == Token::End ? "a value is expected" : "a value is expected");
    }
  }

  std::string_view text_;
  Lexer lexer_;
  std::vector<Node>& nodes_;
  Lexeme current_;
};

// Throws ExpressionError on bad text. The expression keeps its own copy of the text, which bind()
// needs for its messages after the caller's view may be gone.
WhereExpression WhereExpression::parse(std::string_view text) {
  WhereExpression expression;
  expression.text_ = std::string(text);
  Parser parser(text, expression.nodes_);
  expression.root_ = parser.whole();
  return expression;
}

// Names come in the order they stand in the text, repeats included, and without a need for bind().
std::vector<std::string> WhereExpression::fieldNames() const {
  std::vector<std::string> names;
  for (const Node& node : nodes_) {
    if (node.kind == Kind::Field) names.push_back(node.text);
  }
  return names;
}

// Works in two passes, since bindNode() relies on asNumber being set for the fields it compares.
// Trouble with a column is thrown as a Failure with the usage status, the reason being worded by
// the table.
void WhereExpression::bind(const AttributeTable& table) {
  const std::string option = "-where=" + text_ + ": ";
  for (Node& node : nodes_) {
    if (node.kind != Kind::Field) continue;
    const FieldLookup found = table.readableField(node.text);
    if (found.unread != nullptr) {
      throw Failure(option + table.unreadFieldReason(*found.unread), ExpressionError::kUsageStatus);
    }
    if (!found.field) {
      throw Failure(option + table.missingFieldReason(node.text), ExpressionError::kUsageStatus);
    }
    node.field = *found.field;
    node.asNumber = table.fields()[node.field].type == FieldType::Number;
    // A slot for each mention, not each column: in a comparison of two text fields both views are
    // alive at once, and a shared string would be overwritten by the second read.
    node.slot = slots_++;
  }
  bindNode(root_, table);
}

void WhereExpression::bindNode(std::uint32_t index, const AttributeTable& table) {
  Node& node = nodes_[index];
  for (std::uint32_t child : node.children) bindNode(child, table);
  if (node.kind == Kind::Like) {
    // LIKE reads a number field's text.
    Node& value = nodes_[node.children[0]];
    // Each mention of a field is a node of its own, so in size LIKE '1%' AND size > 5 the second
    // mention is still read as a number.
    if (value.kind == Kind::Field) value.asNumber = false;
    return;
  }
  if (node.kind != Kind::Compare && node.kind != Kind::In && node.kind != Kind::Between) return;
  // Every value is compared with the first: they must be of its kind. A
  // text literal compared with a number field counts as a number where it
  // reads as one, as OGR takes it.
  auto isNumber = [&](const Node& n) { return n.kind == Kind::Number || (n.kind == Kind::Field && n.asNumber); };
  // The first value sets the kind, except that a text literal in first place yields to a number in
  // second. So both POP = '5' and '5' = POP compare as numbers when POP is a number field, while
  // NAME = 5 on a text field compares as text and is refused below.
  const bool numbers = isNumber(nodes_[node.children[0]]) ||
                       (nodes_[node.children[0]].kind == Kind::Text && isNumber(nodes_[node.children[1]]));
  for (std::uint32_t child : node.children) {
    Node& value = nodes_[child];
    if (isNumber(value) == numbers) continue;
    if (numbers && value.kind == Kind::Text) {
      double number = 0;
      const std::string_view t = text::trimBlanks(value.text);
      const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), number);
      // The literal has to read as a number to its very end: '5 km' stops after the 5 and is
      // refused, and so is an empty one. A literal that passes is rewritten in place, so rows need
      // no conversion later.
      if (!t.empty() && ec == std::errc() && ptr == t.data() + t.size()) {
        value.kind = Kind::Number;
        value.number = number;
        continue;
      }
    }
    throw Failure("-where=" + text_ + ": " + (value.kind == Kind::Field ? "field \"" + value.text + "\"" : "the value") +
                      " " + shownAt(text_, value.position) + " is " + (numbers ? "text" : "a number") +
                      ", compared with " + (numbers ? "a number" : "text") + (numbers ? "" : "; quote the number: '5'"),
                  ExpressionError::kUsageStatus);
  }
}

// Gives Null when the table has no value for the field, which is why `v` starts out as Null. Text
// from a field is built in the node's scratch slot, and the result points there.
WhereExpression::Value WhereExpression::valueOf(const Node& node, const AttributeTable& table, std::uint64_t row,
                                                std::vector<std::string>& scratch) const {
  Value v;
  switch (node.kind) {
    case Kind::Number:
      v.type = Value::Type::Number;
      v.number = node.number;
      return v;
    case Kind::Text:
      v.type = Value::Type::Text;
      v.text = node.text;
      return v;
    case Kind::Field: {
      if (node.asNumber) {
        if (std::optional<double> n = table.number(row, node.field)) {
          v.type = Value::Type::Number;
          v.number = *n;
        }
        return v;
      }
      std::string& text = scratch[node.slot];
      // appendValue() adds to the string, which still holds the text of the row before.
      text.clear();
      if (!table.appendValue(text, row, node.field)) return v;
      // OGR reads a logical as T or F.
      if (table.fields()[node.field].type == FieldType::Logical) text = text == "true" ? "T" : "F";
      v.type = Value::Type::Text;
      v.text = text;
      return v;
    }
    default: return v;
  }
}

// A comparison with a Null operand is Unknown, and Unknown survives NOT. So NOT (POP > 5) does not
// pick up the rows that have no POP, as plain two-valued logic would.
WhereExpression::Truth WhereExpression::truthOf(std::uint32_t index, const AttributeTable& table, std::uint64_t row,
                                                std::vector<std::string>& scratch) const {
  const Node& node = nodes_[index];
  auto of = [](bool b) { return b ? Truth::True : Truth::False; };
  // Expects two values of the same kind and neither Null: bindNode() sees to the first, the
  // callers to the second. Text is compared byte by byte and so minds case, unlike LIKE.
  auto compare = [](const Value& a, const Value& b) -> int {
    if (a.type == Value::Type::Number) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    const int c = a.text.compare(b.text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  };
  auto value = [&](std::size_t k) { return valueOf(nodes_[node.children[k]], table, row, scratch); };
  switch (node.kind) {
    case Kind::Or: {
      const Truth a = truthOf(node.children[0], table, row, scratch);
      // True settles an OR whatever the other side is, so the right side is skipped. Unknown does
      // not settle it: with True on the right the result is still True. AND mirrors this with
      // False.
      if (a == Truth::True) return a;
      const Truth b = truthOf(node.children[1], table, row, scratch);
      if (b == Truth::True) return b;
      return a == Truth::Unknown || b == Truth::Unknown ? Truth::Unknown : Truth::False;
    }
    case Kind::And: {
      const Truth a = truthOf(node.children[0], table, row, scratch);
      if (a == Truth::False) return a;
      const Truth b = truthOf(node.children[1], table, row, scratch);
      if (b == Truth::False) return b;
      return a == Truth::Unknown || b == Truth::Unknown ? Truth::Unknown : Truth::True;
    }
    case Kind::Not: {
      const Truth a = truthOf(node.children[0], table, row, scratch);
      return a == Truth::Unknown ? a : of(a == Truth::False);
    }
    // The one test that answers a Null with True or False instead of Unknown. Here and below, !=
    // with `negated` flips the result when the flag is set.
    case Kind::IsNull: return of((value(0).type == Value::Type::Null) != node.negated);
    case Kind::Compare: {
      const Value a = value(0);
      const Value b = value(1);
      if (a.type == Value::Type::Null || b.type == Value::Type::Null) return Truth::Unknown;
      const int c = compare(a, b);
      switch (node.op) {
        case Op::Eq: return of(c == 0);
        case Op::Ne: return of(c != 0);
        case Op::Lt: return of(c < 0);
        case Op::Le: return of(c <= 0);
        case Op::Gt: return of(c > 0);
        case Op::Ge: return of(c >= 0);
      }
      return Truth::Unknown;
    }
    case Kind::Between: {
      const Value a = value(0);
      const Value low = value(1);
      const Value high = value(2);
      if (a.type == Value::Type::Null || low.type == Value::Type::Null || high.type == Value::Type::Null) {
        return Truth::Unknown;
      }
      // Both bounds belong to the range: 5 BETWEEN 5 AND 9 is True. With the bounds the wrong way
      // round no value fits, so the plain form is False and the negated one True.
      return of((compare(a, low) >= 0 && compare(a, high) <= 0) != node.negated);
    }
    case Kind::In: {
      const Value a = value(0);
      if (a.type == Value::Type::Null) return Truth::Unknown;
      // A Null in the list matters only if nothing matches. For 3 and the list (1, F) with F Null
      // the answer is Unknown, since F might have been 3; that keeps NOT IN from becoming True as
      // well.
      bool unknown = false;
      for (std::size_t k = 1; k < node.children.size(); ++k) {
        const Value item = value(k);
        if (item.type == Value::Type::Null) {
          unknown = true;
        } else if (compare(a, item) == 0) {
          return of(!node.negated);
        }
      }
      return unknown ? Truth::Unknown : of(node.negated);
    }
    case Kind::Like: {
      const Value a = value(0);
      if (a.type == Value::Type::Null) return Truth::Unknown;
      return of(likeMatches(a.text, nodes_[node.children[1]].text) != node.negated);
    }
    default: return Truth::Unknown;
  }
}

// Needs bind() first, for the field indexes and slots. Passing the same `scratch` for row after
// row lets the strings reuse their storage; it must not be shared between threads.
WhereExpression::Truth WhereExpression::evaluate(const AttributeTable& table, std::uint64_t row,
                                                 std::vector<std::string>& scratch) const {
  if (scratch.size() < slots_) scratch.resize(slots_);
  return truthOf(root_, table, row, scratch);
}

RowSelection WhereExpression::select(const AttributeTable& table, unsigned threads) const {
  RowSelection selection;
  const std::size_t rows = static_cast<std::size_t>(table.rowCount());
  selection.rows.resize(rows);
  platform::forEachRange(threads, rows, platform::kRowsPerThread, [&](std::size_t, std::size_t begin, std::size_t end) {
    std::vector<std::string> scratch(slots_);
    for (std::size_t row = begin; row < end; ++row) {
      // Unknown counts as not kept, the same as False.
      selection.rows[row] = evaluate(table, row, scratch) == Truth::True ? 1 : 0;
    }
  });
  std::vector<std::string> scratch(slots_);
  // Asks about the row number just past the last, and that one answer serves for the rows beyond
  // the table.
  selection.keepsPastRows = evaluate(table, table.rowCount(), scratch) == Truth::True;
  // Also true for a table without rows; it says nothing of rows past the end, which have their own
  // flag.
  selection.keepsEveryRow =
      std::find(selection.rows.begin(), selection.rows.end(), std::uint8_t{0}) == selection.rows.end();
  return selection;
}

// Gives two lines, the second without a line end: the message, and a caret under the place the
// error names.
std::string whereErrorLines(std::string_view text, const ExpressionError& error, std::size_t indent) {
  std::string lines = "-where=" + std::string(text) + ": " + error.what() + "\n";
  // The 7 is the length of "-where=", and `indent` is the width the caller puts before that. With
  // an indent of 0 and an error at offset 4 of plain ASCII text, 7 + 4 = 11 spaces put the caret
  // under the fifth character.
  lines.append(indent + 7, ' ');
  // An error at the end of the text has its position at text.size(), which sets the caret one
  // column past the last character; the limit keeps the loop inside the text.
  const std::size_t position = std::min(error.position(), text.size());
  // One column a character: a tab stays a tab, a UTF-8 sequence one space.
  for (std::size_t i = 0; i < position; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;
    lines += c == '\t' ? '\t' : ' ';
  }
  lines += '^';
  return lines;
}

}  // namespace quillmap
