/*
 * Parses delimited text into a grid of cells that point into the file's bytes, or into a pool
 * where a value had to be rewritten. Encoding and delimiter are settled first, then the header row
 * fixes the column count, then the rows are read, in chunks on threads when the file is large
 * enough and otherwise in one piece. One row reader serves all these passes and writes each to a
 * stretch of its own, so threads share only settings fixed before they start.
 */
#include "shapefile/CsvTable.h"

#include <algorithm>

#include "diag/Failure.h"
#include "platform/ParallelRanges.h"
#include "text/Ascii.h"
#include "text/CodePages.h"
#include "text/Decoding.h"

namespace quillmap {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The rows whose line is named in a warning; the rest are counted.
constexpr std::size_t kListedLines = 5;
// The fewest bytes a thread reads rows of.
constexpr std::size_t kParallelBytes = 256u << 10;

// The delimiter the header line holds most of outside quotes; a comma for
// none.
char findDelimiter(std::string_view text) {
  // Only a strictly higher count replaces the best, so a tie goes to the earlier candidate:
  // a;b;c,d counts 1, 2, 0 and gives the semicolon, while a;b,c counts 1, 1, 0 and gives the
  // comma.
  std::size_t counts[3] = {0, 0, 0};
  const char candidates[3] = {',', ';', '\t'};
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    // This comes before the line-end test, so a line break inside a quoted name does not end the
    // count.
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

// Bytes from 0x80 up index a table that begins there: 0xE9 takes entry 0x69 and becomes two bytes
// of UTF-8. Lengths must therefore be taken after the conversion.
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

CsvTable CsvTable::read(Bytes bytes, std::vector<std::string>& warnings, unsigned threads) {
  CsvTable table;
  table.bytes_ = bytes;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t at = 0;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) at = kByteOrderMark.size();
  table.utf8_ = text::isValidUtf8(bytes.data() + at, bytes.size() - at);
  if (!table.utf8_) warnings.push_back("the file is not valid UTF-8; it is read as CP1252");
  table.delimiter_ = findDelimiter(text.substr(at));

  Stretch head;
  bool header = true;
  // Needs utf8_ and delimiter_ set, and fills columns_, whose size the row passes pad against. The
  // head stretch can be dropped afterwards, as the names are copied out of it.
  at = table.readRows(text, at, text.size(), 1, header, head, true);
  if (header) throw Failure("the file has no header line");
  Stretch rows;
  if (!table.readInParallel(text, at, head.lines + 1, threads, rows)) {
    table.readRows(text, at, text.size(), head.lines + 1, header, rows);
  }
  table.cells_ = std::move(rows.cells);
  table.pool_ = std::move(rows.pool);
  table.rowCount_ = rows.rowCount;
  if (rows.badRows > 0) {
    std::string lines;
    for (std::uint64_t l : rows.badLines) lines += (lines.empty() ? "" : ", ") + std::to_string(l);
    warnings.push_back(std::to_string(rows.badRows) + (rows.badRows == 1 ? " row has" : " rows have") +
                       " another number of values than the header's " + std::to_string(table.columns_.size()) +
                       " (line" + (rows.badLines.size() == 1 ? " " : "s ") + lines +
                       (rows.badRows > rows.badLines.size() ? ", ..." : "") +
                       "); missing values are null, extra ones left out");
  }
  return table;
}

bool CsvTable::readInParallel(std::string_view text, std::size_t from, std::uint64_t firstLine, unsigned threads,
                              Stretch& rows) {
  const std::size_t size = text.size() - from;
  const std::size_t chunks = platform::rangeCount(threads, size, kParallelBytes);
  if (chunks < 2) return false;
  // The first chunks take the remainder, a byte each: 10 bytes in 3 chunks have bounds 0, 4, 7 and
  // 10.
  auto bound = [&](std::size_t k) { return from + size / chunks * k + std::min(k, size % chunks); };
  // The quotes of each chunk: an odd count before a place puts it in a
  // quoted value, unless a quote stands inside an unquoted value, which the
  // check below finds.
  std::vector<std::size_t> quotes(chunks, 0);
  platform::forEachRange(threads, chunks, 1, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      const std::string_view chunk = text.substr(bound(k), bound(k + 1) - bound(k));
      quotes[k] = static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '"'));
    }
  });
  // Each chunk starts after the first line feed outside quotes at or past
  // its bound.
  std::vector<std::size_t> starts{from};
  bool quoted = false;
  for (std::size_t k = 1; k < chunks; ++k) {
    quoted = quoted != (quotes[k - 1] % 2 == 1);
    bool inside = quoted;
    std::size_t i = bound(k);
    for (; i < text.size(); ++i) {
      if (text[i] == '"') inside = !inside;
      if (text[i] == '\n' && !inside) break;
    }
    // Bounds that fall in one long row find the same next start, which is kept once, and a line
    // feed that ends the text begins no row. There may thus be fewer parts than chunks.
    if (i + 1 < text.size() && i + 1 > starts.back()) starts.push_back(i + 1);
  }
  if (starts.size() < 2) return false;
  starts.push_back(text.size());
  std::vector<Stretch> parts(starts.size() - 1);
  // Not vector<bool>, whose packed bits would have threads writing to the same memory.
  std::vector<char> good(parts.size(), 0);
  platform::forEachRange(threads, parts.size(), 1, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      // With header false, readRows only reads columns_, which the other threads are reading too.
      bool header = false;
      try {
        // Lines counted from 1 here; the reason for a failure is found
        // again by the reading in one piece.
        good[k] = readRows(text, starts[k], starts[k + 1], 1, header, parts[k]) == starts[k + 1];
      } catch (const Failure&) {
        good[k] = 0;
      }
    }
  });
  // A chunk that ends where the next begins proves that a row's start:
  // the first chunk begins at one.
  if (std::find(good.begin(), good.end(), 0) != good.end()) return false;
  std::uint64_t line = firstLine;
  std::size_t cellCount = 0;
  for (const Stretch& part : parts) cellCount += part.cells.size();
  rows.cells.reserve(cellCount);
  for (Stretch& part : parts) {
    const std::size_t poolBase = rows.pool.size();
    rows.pool += part.pool;
    for (Cell& cell : part.cells) {
      // Only pooled offsets move, by the length of the pools joined before. The others already
      // count from the file's start, because each part is read from the whole text.
      if (cell.pooled) cell.offset += poolBase;
    }
    rows.cells.insert(rows.cells.end(), part.cells.begin(), part.cells.end());
    rows.rowCount += part.rowCount;
    for (std::uint64_t l : part.badLines) {
      if (rows.badLines.size() < kListedLines) rows.badLines.push_back(l + line - 1);
    }
    rows.badRows += part.badRows;
    line += part.lines;
  }
  rows.lines = line - firstLine;
  return true;
}

std::size_t CsvTable::readRows(std::string_view text, std::size_t at, std::size_t to, std::uint64_t line,
                               bool& header, Stretch& out, bool headerOnly) {
  const std::uint64_t firstLine = line;
  std::string& pool = out.pool;
  const bool utf8 = utf8_;
  std::vector<Cell> row;
  std::string cellText;
  // One value a step: from `at` to its delimiter, line end or the end.
  while (at < text.size() || !row.empty()) {
    // A text that ends right after a delimiter comes here once more for its last, empty value:
    // a,b, has three.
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
            // A value stays a view of the text until its first doubled quote. What was read so far
            // is copied then, and later bytes are appended: "a""b" copies a, adds one quote, then
            // b.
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
      while (at < text.size() && text[at] != delimiter_ && text[at] != '\n' && text[at] != '\r') {
        if (text[at] == '\0') throw Failure("line " + std::to_string(line) + " holds a NUL byte");
        if (!copied) cellText.assign(text.substr(begin, end - begin));
        copied = true;
        cellText += text[at++];
      }
    } else {
      while (at < text.size() && text[at] != delimiter_ && text[at] != '\n' && text[at] != '\r') {
        if (text[at] == '\0') throw Failure("line " + std::to_string(line) + " holds a NUL byte");
        ++at;
      }
      end = at;
    }
    std::string_view value = copied ? std::string_view(cellText) : text.substr(begin, end - begin);
    // Quoted values are trimmed too, so one of blanks alone is null, just like an empty one.
    value = text::trimBlanks(value);
    if (value.size() > UINT32_MAX) throw Failure("line " + std::to_string(startLine) + " holds a value of 4 GB or more");
    cell.present = !value.empty();
    if (cell.present && (copied || !utf8)) {
      cell.pooled = true;
      // An offset stays good when the pool grows and moves, where a pointer would not. The copy is
      // needed now because cellText is reused for the next value.
      cell.offset = pool.size();
      if (utf8) {
        pool += value;
      } else {
        appendCp1252(pool, value);
      }
      cell.length = static_cast<std::uint32_t>(pool.size() - cell.offset);
    } else if (cell.present) {
      cell.offset = static_cast<std::size_t>(value.data() - text.data());
      cell.length = static_cast<std::uint32_t>(value.size());
    }
    row.push_back(cell);
    if (header && row.size() > kMaxColumns) {
      throw Failure("the header names more than " + std::to_string(kMaxColumns) + " columns");
    }
    // The delimiter: another value follows on this row.
    if (at < text.size() && text[at] == delimiter_) {
      ++at;
      continue;
    }
    // The row's end.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    ++line;
    // An empty line reads as one absent value and is skipped. In a table of one column the same
    // goes for a row whose value is null.
    const bool blank = row.size() == 1 && !row[0].present;
    if (header) {
      if (blank && at >= text.size()) throw Failure("the file has no header line");
      if (!blank) {
        for (const Cell& c : row) {
          columns_.push_back(c.present ? std::string(c.pooled ? std::string_view(pool).substr(c.offset, c.length)
                                                                    : text.substr(c.offset, c.length))
                                             : std::string());
        }
        header = false;
      }
    } else if (!blank) {
      if (row.size() != columns_.size()) {
        if (out.badRows++ < kListedLines) out.badLines.push_back(line - 1);
        // value() finds a cell by row times column count, so each stored row must have exactly
        // that many. Cells added here are absent and read as null.
        row.resize(columns_.size());
      }
      out.cells.insert(out.cells.end(), row.begin(), row.end());
      ++out.rowCount;
    }
    row.clear();
    // Tested only after a whole row: one that crosses to is finished, and the place returned lies
    // beyond it, which readInParallel takes as a mismatch.
    if (at >= to || (headerOnly && !header)) break;
  }
  out.lines = line - firstLine;
  return at;
}

std::optional<std::string_view> CsvTable::value(std::size_t row, std::size_t column) const {
  if (row >= rowCount_ || column >= columns_.size()) return std::nullopt;
  const Cell& cell = cells_[row * columns_.size() + column];
  if (!cell.present) return std::nullopt;
  if (cell.pooled) return std::string_view(pool_).substr(cell.offset, cell.length);
  return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + cell.offset, cell.length);
}

std::optional<std::size_t> CsvTable::findColumn(std::string_view name) const {
  // Of columns with the same name, the first is found.
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (text::equalsIgnoringCase(columns_[i], name)) return i;
  }
  return std::nullopt;
}

}  // namespace quillmap
