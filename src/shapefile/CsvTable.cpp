#include "shapefile/CsvTable.h"

#include "diag/Failure.h"
#include "text/Ascii.h"
#include "text/CodePages.h"
#include "text/Decoding.h"

namespace quillmap {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The rows whose line is named in a warning; the rest are counted.
constexpr std::size_t kListedLines = 5;

// The delimiter the header line holds most of outside quotes; a comma for
// none.
char findDelimiter(std::string_view text) {
  std::size_t counts[3] = {0, 0, 0};
  const char candidates[3] = {',', ';', '\t'};
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    for (int i = 0; i < 3; ++i) counts[i] += c == candidates[i];
  }
  int best = 0;
  for (int i = 1; i < 3; ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  return candidates[best];
}

void appendCp1252(std::string& out, std::string_view bytes) {
  const text::SingleBytePage* page = text::singleBytePage(1252);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80 || page == nullptr) {
      out += c;
    } else {
      text::appendCodePoint(out, page->upperHalf[b - 0x80]);
    }
  }
}

}  // namespace

CsvTable CsvTable::read(Bytes bytes, std::vector<std::string>& warnings) {
  CsvTable table;
  table.bytes_ = bytes;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t at = 0;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) at = kByteOrderMark.size();
  const bool utf8 = text::isValidUtf8(bytes.data() + at, bytes.size() - at);
  if (!utf8) warnings.push_back("the file is not valid UTF-8; it is read as CP1252");
  table.delimiter_ = findDelimiter(text.substr(at));

  std::uint64_t line = 1;
  std::vector<Cell> row;
  std::size_t badRows = 0;
  std::vector<std::uint64_t> badLines;
  std::string cellText;
  bool header = true;
  // One value a step: from `at` to its delimiter, line end or the end.
  while (at < text.size() || !row.empty()) {
    const std::uint64_t startLine = line;
    Cell cell;
    bool copied = false;
    cellText.clear();
    std::size_t begin = at;
    std::size_t end = at;
    if (at < text.size() && text[at] == '"') {
      ++at;
      begin = at;
      for (;;) {
        if (at >= text.size()) {
          throw Failure("the quote that begins a value on line " + std::to_string(startLine) + " is never closed");
        }
        const char c = text[at];
        if (c == '\0') throw Failure("line " + std::to_string(line) + " holds a NUL byte");
        if (c == '"') {
          if (at + 1 < text.size() && text[at + 1] == '"') {
            if (!copied) cellText.assign(text.substr(begin, at - begin));
            copied = true;
            cellText += '"';
            at += 2;
            continue;
          }
          end = at;
          ++at;
          break;
        }
        if (c == '\n') ++line;
        if (copied) cellText += c;
        ++at;
      }
      // Anything between the closing quote and the delimiter is kept, as
      // most readers do.
      while (at < text.size() && text[at] != table.delimiter_ && text[at] != '\n' && text[at] != '\r') {
        if (text[at] == '\0') throw Failure("line " + std::to_string(line) + " holds a NUL byte");
        if (!copied) cellText.assign(text.substr(begin, end - begin));
        copied = true;
        cellText += text[at++];
      }
    } else {
      while (at < text.size() && text[at] != table.delimiter_ && text[at] != '\n' && text[at] != '\r') {
        if (text[at] == '\0') throw Failure("line " + std::to_string(line) + " holds a NUL byte");
        ++at;
      }
      end = at;
    }
    std::string_view value = copied ? std::string_view(cellText) : text.substr(begin, end - begin);
    value = text::trimBlanks(value);
    if (value.size() > UINT32_MAX) throw Failure("line " + std::to_string(startLine) + " holds a value of 4 GB or more");
    cell.present = !value.empty();
    if (cell.present && (copied || !utf8)) {
      cell.pooled = true;
      cell.offset = table.pool_.size();
      if (utf8) {
        table.pool_ += value;
      } else {
        appendCp1252(table.pool_, value);
      }
      cell.length = static_cast<std::uint32_t>(table.pool_.size() - cell.offset);
    } else if (cell.present) {
      cell.offset = static_cast<std::size_t>(value.data() - text.data());
      cell.length = static_cast<std::uint32_t>(value.size());
    }
    row.push_back(cell);
    if (header && row.size() > kMaxColumns) {
      throw Failure("the header names more than " + std::to_string(kMaxColumns) + " columns");
    }
    // The delimiter: another value follows on this row.
    if (at < text.size() && text[at] == table.delimiter_) {
      ++at;
      continue;
    }
    // The row's end.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    ++line;
    const bool blank = row.size() == 1 && !row[0].present;
    if (header) {
      if (blank && at >= text.size()) throw Failure("the file has no header line");
      if (!blank) {
        for (const Cell& c : row) {
          table.columns_.push_back(c.present ? std::string(c.pooled ? std::string_view(table.pool_).substr(c.offset, c.length)
                                                                    : text.substr(c.offset, c.length))
                                             : std::string());
        }
        header = false;
      }
    } else if (!blank) {
      if (row.size() != table.columns_.size()) {
        if (badRows++ < kListedLines) badLines.push_back(line - 1);
        row.resize(table.columns_.size());
      }
      table.cells_.insert(table.cells_.end(), row.begin(), row.end());
      ++table.rowCount_;
    }
    row.clear();
  }
  if (header) throw Failure("the file has no header line");
  if (badRows > 0) {
    std::string lines;
    for (std::uint64_t l : badLines) lines += (lines.empty() ? "" : ", ") + std::to_string(l);
    warnings.push_back(std::to_string(badRows) + (badRows == 1 ? " row has" : " rows have") +
                       " another number of values than the header's " + std::to_string(table.columns_.size()) +
                       " (line" + (badLines.size() == 1 ? " " : "s ") + lines + (badRows > badLines.size() ? ", ..." : "") +
                       "); missing values are null, extra ones left out");
  }
  return table;
}

std::optional<std::string_view> CsvTable::value(std::size_t row, std::size_t column) const {
  if (row >= rowCount_ || column >= columns_.size()) return std::nullopt;
  const Cell& cell = cells_[row * columns_.size() + column];
  if (!cell.present) return std::nullopt;
  if (cell.pooled) return std::string_view(pool_).substr(cell.offset, cell.length);
  return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + cell.offset, cell.length);
}

std::optional<std::size_t> CsvTable::findColumn(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (text::equalsIgnoringCase(columns_[i], name)) return i;
  }
  return std::nullopt;
}

}  // namespace quillmap
