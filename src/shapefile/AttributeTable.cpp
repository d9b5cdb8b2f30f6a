/*
 * Gives access to the fields and rows of a dBASE-style attribute table and can attach the columns
 * of a CSV table to its rows by key. The layout is checked once, when the table is read;
 * afterwards values are found by offset in the caller's bytes and decoded at the moment they are
 * asked for. Names and text depend on the current code page, so the encoding is settled before
 * keys are matched. Joined columns stand in the same field list as the table's own, marked by a
 * non-negative `joined`, and take their values from the CSV table through a row number kept per
 * record. The last function runs the steps in order: read, choose the encoding, set it, join.
 */
#include "shapefile/AttributeTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

#include "diag/Failure.h"
#include "platform/ParallelRanges.h"
#include "shapefile/CsvTable.h"
#include "shapefile/TableValues.h"
#include "text/Ascii.h"
#include "text/Decoding.h"
#include "text/NearestName.h"

namespace quillmap {

// Marks a record without a CSV row, both in joinedRow_ and as the answer of a failed key lookup,
// so it cannot serve as a row number.
inline constexpr std::uint32_t kNoJoinedRow = UINT32_MAX;

namespace {

// The fixed part of the header; the field descriptors follow directly behind it.
constexpr std::uint64_t kHeaderSize = 32;
constexpr std::uint64_t kDescriptorSize = 32;
// Stands where the next descriptor would begin and ends the list.
constexpr std::uint8_t kDescriptorEnd = 0x0D;

// Put together byte by byte, so neither the machine's byte order nor the address matters: 21 01
// (hex) gives 0x0121, or 289.
std::uint32_t loadLittle16(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}

// The step through 32 unsigned bits keeps a count with its top bit set from widening as a negative
// number: FF FF FF FF gives 4294967295.
std::uint64_t loadLittle32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(loadLittleInt32(p));
}

// A field of another code still takes its width in the row, so the offsets after it stay right;
// only its values are not read. The match is case-sensitive.
FieldType typeOf(char code) {
  switch (code) {
    case 'C': return FieldType::Text;
    case 'N': case 'F': return FieldType::Number;
    case 'D': return FieldType::Date;
    case 'L': return FieldType::Logical;
    default: return FieldType::Unread;
  }
}

// Text from a file for a message, its bytes escaped, cut at `limit`.
std::string printable(std::string_view text, std::size_t limit) {
  return text::escapedBytes(text.substr(0, limit)) + (text.size() > limit ? "..." : "");
}

// Always two digits: 10 gives "0x0A".
std::string hexByte(std::uint8_t value) {
  const char* digits = "0123456789ABCDEF";
  return std::string{'0', 'x', digits[value >> 4], digits[value & 15]};
}

// A view of the same bytes, not a copy; it lasts only as long as they do.
std::string_view asText(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// Pairs the converter for double-byte code pages with the lock that appendText holds during a
// conversion. It is kept behind a pointer because a mutex cannot be moved, while the table can.
struct AttributeTable::SharedConverter {
  explicit SharedConverter(std::uint32_t codePage) : converter(codePage) {}
  platform::CodePageConverter converter;
  std::mutex lock;
};

// Defaulted here, below SharedConverter, so that its complete type is known where the table's
// converter is moved or destroyed.
AttributeTable::AttributeTable(AttributeTable&&) noexcept = default;
AttributeTable& AttributeTable::operator=(AttributeTable&&) noexcept = default;
AttributeTable::~AttributeTable() = default;

// Keeps a view of `table`, which must outlive the result. A header or field that does not fit
// throws; missing rows only lower the row count and add a warning, so a file cut short still gives
// its whole rows.
AttributeTable AttributeTable::read(Bytes table) {
  // Must come before the loads below, which read as far as byte 29.
  if (!fits(table, 0, kHeaderSize)) {
    throw Failure("the table has " + std::to_string(table.size()) +
                  " bytes, fewer than its 32-byte header");
  }
  AttributeTable result;
  result.bytes_ = table;
  result.statedRows_ = loadLittle32(table.data() + 4);
  result.headerLength_ = loadLittle16(table.data() + 8);
  result.rowLength_ = loadLittle16(table.data() + 10);
  result.languageDriver_ = table[29];
  // A smaller length would place the first row inside the fixed header.
  if (result.headerLength_ < kHeaderSize) {
    throw Failure("the table's header length " + std::to_string(result.headerLength_) +
                  " is shorter than its 32-byte header");
  }
  // Keeps the descriptor reads within the file and the subtraction that yields rowBytes from
  // wrapping.
  if (!fits(table, 0, result.headerLength_)) {
    throw Failure("the table's header of " + std::to_string(result.headerLength_) +
                  " bytes runs past the end of the file at byte " + std::to_string(table.size()));
  }

  // Descriptors up to the terminator or the end of the header; some
  // writers leave the terminator out when there are no fields.
  std::uint64_t rowUsed = 1;
  // rowUsed starts at 1 for the deletion flag that opens each row. The tests run in this order so
  // that the subtraction cannot wrap and the terminator is looked for only where a whole
  // descriptor remains. With a header of 97 bytes, descriptors are read at 32 and 64; at 96 one
  // byte is left and the loop ends, terminator or not.
  for (std::uint64_t at = kHeaderSize;
       at < result.headerLength_ && result.headerLength_ - at >= kDescriptorSize &&
       table[static_cast<std::size_t>(at)] != kDescriptorEnd;
       at += kDescriptorSize) {
    const std::uint8_t* d = table.data() + at;
    TableField field;
    // A name ends at its first zero byte or after 11 bytes, and loses trailing spaces. The raw
    // bytes are kept because the names are decoded anew whenever the encoding changes.
    std::size_t nameLength = 0;
    while (nameLength < 11 && d[nameLength] != 0) ++nameLength;
    std::string raw(reinterpret_cast<const char*>(d), nameLength);
    while (!raw.empty() && raw.back() == ' ') raw.pop_back();
    field.typeCode = static_cast<char>(d[11]);
    field.type = typeOf(field.typeCode);
    // As shapelib reads them: numbers have a width and decimals, other
    // types a 16-bit width in both bytes.
    if (field.typeCode == 'N' || field.typeCode == 'F') {
      field.length = d[16];
      field.decimals = d[17];
    } else {
      // Bytes 2C 01 (hex) make a field 300 bytes wide.
      field.length = loadLittle16(d + 16);
    }
    // The check on the previous field left rowUsed within the row length, a 16-bit number, so the
    // cast loses nothing.
    field.offset = static_cast<std::uint32_t>(rowUsed);
    rowUsed += field.length;
    // rawValue relies on this check. In a row of 11 bytes, fields of 5 and 6 bytes bring rowUsed
    // to 6 and then 12, so the second is refused.
    if (rowUsed > result.rowLength_) {
      throw Failure("field " + std::to_string(result.fields_.size() + 1) + " of the table ends at byte " +
                    std::to_string(rowUsed) + " of a row of " + std::to_string(result.rowLength_) +
                    " bytes");
    }
    result.rawNames_.push_back(std::move(raw));
    result.fields_.push_back(std::move(field));
  }

  std::uint64_t rowBytes = table.size() - result.headerLength_;
  // Rows of no bytes lack even the deletion flag: none is believed.
  result.rows_ = result.rowLength_ > 0 ? result.statedRows_ : 0;
  // Dividing avoids a product of numbers taken from the file. 1000 bytes of 30-byte rows hold 33;
  // a stated 40 is lowered to 33 and the last 10 bytes are ignored. A stated count below what fits
  // is kept.
  if (result.rowLength_ > 0 && rowBytes / result.rowLength_ < result.statedRows_) {
    result.rows_ = rowBytes / result.rowLength_;
    result.warnings_.push_back("the table states " + std::to_string(result.statedRows_) +
                               " rows but holds " + std::to_string(result.rows_) + " whole rows");
  }
  // Gives the fields their names at once; UTF-8 needs no converter, so this cannot fail. The
  // caller may set another encoding later.
  result.setEncoding(text::kUtf8CodePage);
  return result;
}

// Compares with the names as currently decoded; of several fields with one name, the first is
// found.
std::optional<std::size_t> AttributeTable::findField(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (text::equalsIgnoringCase(fields_[i].name, name)) return i;
  }
  return {};
}

// Has three outcomes: a usable field's number, a pointer to a field whose type is not read, or
// neither when the name is unknown. The pointer leads into fields_ and is void once that list
// changes.
FieldLookup AttributeTable::readableField(std::string_view name) const {
  const std::optional<std::size_t> field = findField(name);
  if (field && fields_[*field].type == FieldType::Unread) return {std::nullopt, &fields_[*field]};
  return {field, nullptr};
}

std::string AttributeTable::missingFieldReason(std::string_view name) const {
  std::vector<std::string_view> names;
  for (const TableField& f : fields_) names.push_back(f.name);
  const std::string_view nearest = nearestName(name, names);
  return "the table has no field \"" + std::string(name) + "\"" +
         (nearest.empty() ? "; its fields are " + fieldList() : "; did you mean \"" + std::string(nearest) + "\"?");
}

std::string AttributeTable::unreadFieldReason(const TableField& field) const {
  // Only printable ASCII is shown. Where char is signed, bytes from 0x80 up are negative and fall
  // to the first test; where it is unsigned, they fall to the second.
  const std::string code = field.typeCode < 0x20 || field.typeCode > 0x7E ? "?" : std::string(1, field.typeCode);
  return "field \"" + field.name + "\" is of type " + code +
         ", which is not read; the fields of types C, N, F, D and L can be used: " + fieldList();
}

std::string AttributeTable::fieldList() const {
  if (fields_.empty()) return "no fields";
  std::string list;
  for (const TableField& field : fields_) {
    if (!list.empty()) list += ", ";
    list += field.name;
  }
  return list;
}

// Looks at text values alone, deleted rows included, and stops at the first that is not valid. A
// table without text, or with plain ASCII, passes.
bool AttributeTable::textIsUtf8() const {
  for (std::uint64_t row = 0; row < rows_; ++row) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].type != FieldType::Text) continue;
      Bytes value = rawValue(row, i);
      if (!text::isValidUtf8(value.data(), value.size())) return false;
    }
  }
  return true;
}

// Leaves at most one of page_ and converter_ set, which appendText relies on to choose its
// decoder. On false the old encoding stays in force.
bool AttributeTable::setEncoding(std::uint32_t codePage) {
  if (codePage == text::kUtf8CodePage || codePage == text::kLatin1CodePage) {
    page_ = nullptr;
    converter_.reset();
  } else if (const text::SingleBytePage* page = text::singleBytePage(codePage)) {
    page_ = page;
    converter_.reset();
  } else if (text::isDoubleByte(codePage)) {
    // Opened before anything is changed, so a converter the system lacks leaves the table as it
    // was.
    auto converter = std::make_unique<SharedConverter>(codePage);
    if (!converter->converter.isOpen()) return false;
    page_ = nullptr;
    converter_ = std::move(converter);
  } else {
    return false;
  }
  // Has to be set before the names are decoded, as appendText tells Latin-1 from UTF-8 by it.
  codePage_ = codePage;
  decodeNames();
  return true;
}

void AttributeTable::decodeNames() {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].joined >= 0) continue;  // UTF-8 already
    fields_[i].name.clear();
    // rawNames_ runs parallel to fields_: whatever adds or removes a field must do the same to
    // both.
    const std::string& raw = rawNames_[i];
    appendText(fields_[i].name, reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
  }
}

void AttributeTable::appendText(std::string& out, const std::uint8_t* bytes,
                                std::size_t count) const {
  // Threads that read text at the same time take turns on the one converter; the other decoders
  // need no lock.
  if (converter_) {
    std::lock_guard<std::mutex> hold(converter_->lock);
    converter_->converter.appendUtf8(out, bytes, count);
  } else if (page_ != nullptr) {
    text::appendSingleByte(out, *page_, bytes, count);
  } else if (codePage_ == text::kLatin1CodePage) {
    text::appendLatin1(out, bytes, count);
  } else {
    text::appendRepairedUtf8(out, bytes, count);
  }
}

bool AttributeTable::isDeleted(std::uint64_t row) const {
  // Rows past the end count as deleted, which spares callers that skip deleted rows a range check
  // of their own.
  if (row >= rows_) return true;
  // Below the size of the bytes, as the rows were counted to fit.
  return bytes_[static_cast<std::size_t>(headerLength_ + row * rowLength_)] == '*';
}

Bytes AttributeTable::rawValue(std::uint64_t row, std::size_t field) const {
  // A joined field has no bytes in the row, so its offset and length must not be used.
  if (row >= rows_ || field >= fields_.size() || fields_[field].joined >= 0) return {};
  const TableField& f = fields_[field];
  // The row and its fields were checked to fit when the table was read.
  return bytes_.subspan(static_cast<std::size_t>(headerLength_ + row * rowLength_ + f.offset),
                        f.length);
}

// Returns false for null: a deleted row, a blank value, a record without a CSV row or an unread
// type. Text is added behind what `out` holds, so a caller that reuses a buffer clears it first.
bool AttributeTable::appendValue(std::string& out, std::uint64_t row, std::size_t field) const {
  if (isDeleted(row) || field >= fields_.size()) return false;
  if (fields_[field].joined >= 0) {
    // isDeleted has already turned away rows past the end, and join gives joinedRow_ one entry per
    // row.
    const std::uint32_t csvRow = joinedRow_[static_cast<std::size_t>(row)];
    if (csvRow == kNoJoinedRow) return false;
    const std::optional<std::string_view> value =
        joined_->value(csvRow, static_cast<std::size_t>(fields_[field].joined));
    if (!value) return false;
    if (fields_[field].type == FieldType::Number) return appendNumber(out, *value);
    out += *value;
    return true;
  }
  Bytes raw = rawValue(row, field);
  switch (fields_[field].type) {
    case FieldType::Text: {
      // Values are padded to the field's width; one that is nothing but padding is null rather
      // than an empty string.
      std::string_view value = trimText(asText(raw));
      if (value.empty()) return false;
      appendText(out, reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
      return true;
    }
    case FieldType::Number: return appendNumber(out, asText(raw));
    case FieldType::Date: return appendDate(out, asText(raw));
    case FieldType::Logical: return appendLogical(out, asText(raw));
    case FieldType::Unread: return false;
  }
  return false;
}

// Parses the normalised text instead of the raw bytes, so the double agrees with what appendValue
// gives. Fields of other types are null, as is text that does not parse to its very end or is out
// of range.
std::optional<double> AttributeTable::number(std::uint64_t row, std::size_t field) const {
  if (field >= fields_.size() || fields_[field].type != FieldType::Number) return {};
  // A number's normalised text is short unless the file pads it out.
  std::string text;
  if (!appendValue(text, row, field)) return {};
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return {};
  return value;
}

namespace {

// True when one of the bytes is e, E, d or D: eight bytes at a time, as
// every row of a field is looked at.
bool mayHoldExponent(const std::uint8_t* bytes, std::size_t length) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  // The xor turns a matching byte into zero, and subtracting one from a zero byte sets its high
  // bit; `~x` discards bytes whose high bit was set already. For 'e' against 'e', 00 becomes FF
  // and 80 remains. A borrow can mark a higher byte wrongly, but only above a real match, so the
  // yes or no is right.
  auto hasByte = [](std::uint64_t word, std::uint8_t byte) {
    const std::uint64_t x = word ^ (kOnes * byte);
    return ((x - kOnes) & ~x & kHighs) != 0;
  };
  auto test = [&](const std::uint8_t* at) {
    std::uint64_t word;
    // A value may start at any address, so the word is copied rather than read through a cast
    // pointer. Byte order is of no concern, as the place of a match is not used.
    std::memcpy(&word, at, sizeof word);
    word |= kOnes * 0x20;  // lower case
    return hasByte(word, 'e') || hasByte(word, 'd');
  };
  // A whole word would reach outside so short a value.
  if (length < sizeof(std::uint64_t)) {
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned c = bytes[i] | 0x20u;
      if (c == 'e' || c == 'd') return true;
    }
    return false;
  }
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= length; i += sizeof(std::uint64_t)) {
    if (test(bytes + i)) return true;
  }
  // The last eight bytes, some looked at already.
  return i < length && test(bytes + length - sizeof(std::uint64_t));
}

// A number column's value: wholly a number, without a leading zero (so
// that "007" stays text).
bool readsAsNumber(std::string_view text) {
  std::string_view digits = text;
  // from_chars takes no "+", so the sign is removed first.
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  // "0" and "0.5" pass; "007" and "-01" do not.
  if (digits.size() > 1 && digits[0] == '0' && digits[1] != '.') return false;
  // Without this, "+-5" would pass, since from_chars accepts the "-5" left after the first sign.
  if (digits.empty() || digits[0] == '+' || digits[0] == '-') return false;
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars also reads "inf" and "nan", which the last test refuses; "12 km" fails because its
  // end is not reached.
  return error == std::errc{} && end == digits.data() + digits.size() && std::isfinite(value);
}

// How many keys a warning quotes.
constexpr std::size_t kListedKeys = 3;

// The first CSV row of each key of a column.
struct KeyIndex {
  // The keys and their hashes are taken on the threads; the rows then go
  // in in file order on one, so that the first row of a key wins.
  KeyIndex(const CsvTable& csv, std::size_t column, unsigned threads) {
    const std::size_t rows = csv.rowCount();
    // A power of two at least twice the row count: 100 rows get 256 slots. The mask can then stand
    // in for a remainder, and with half the slots or more empty, every probe comes to an end.
    std::size_t capacity = 16;
    while (capacity < 2 * rows) capacity *= 2;
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    keys_.resize(rows);
    std::vector<std::size_t> hashes(rows);
    // One char per row, not vector<bool>, whose packed bits would make threads write to the same
    // memory at the edges of their ranges.
    std::vector<char> has(rows);
    platform::forEachRange(threads, rows, platform::kRowsPerThread, [&](std::size_t, std::size_t begin, std::size_t end) {
      for (std::size_t r = begin; r < end; ++r) {
        const std::optional<std::string_view> key = csv.value(r, column);
        has[r] = key.has_value();
        if (!key) continue;
        keys_[r] = *key;
        hashes[r] = std::hash<std::string_view>()(*key);
      }
    });
    for (std::size_t r = 0; r < rows; ++r) {
      if (!has[r]) continue;
      const std::string_view key = keys_[r];
      // Starts at the slot the hash names and steps on, wrapping from the last slot to the first,
      // until it meets an empty slot or the same key.
      for (std::size_t at = hashes[r] & mask_;; at = (at + 1) & mask_) {
        if (slots_[at] == 0) {
          slots_[at] = static_cast<std::uint32_t>(r + 1);
          break;
        }
        // A repeat is counted but not stored. Keys a, b, a, a give two repeats, rows 2 and 3, and
        // "a" stays with row 0.
        if (keys_[slots_[at] - 1] == key) {
          if (repeats++ < kListedKeys) firstRepeats.push_back(static_cast<std::uint32_t>(r));
          break;
        }
      }
    }
  }
  // The key's first row, or kNoJoinedRow.
  std::uint32_t find(std::string_view key) const {
    // Must hash and step exactly as the constructor does, or stored keys would be missed. Keys
    // match byte for byte, case included.
    for (std::size_t at = std::hash<std::string_view>()(key) & mask_;; at = (at + 1) & mask_) {
      if (slots_[at] == 0) return kNoJoinedRow;
      if (keys_[slots_[at] - 1] == key) return slots_[at] - 1;
    }
  }

  std::uint64_t repeats = 0;
  std::vector<std::uint32_t> firstRepeats;  // rows, in file order

 private:
  std::vector<std::string_view> keys_;  // per CSV row; those without a key never reach a slot
  std::vector<std::uint32_t> slots_;    // a row + 1, or 0 for none
  std::size_t mask_ = 0;
};

std::string keyList(const std::vector<std::string>& keys, std::uint64_t count) {
  std::string list;
  for (const std::string& key : keys) list += (list.empty() ? "\"" : ", \"") + key + "\"";
  // `count` may exceed the listed keys: three keys of five end in ", ...".
  if (count > keys.size()) list += ", ...";
  return list;
}

}  // namespace

std::optional<std::string> AttributeTable::unheldNumbersNote(std::size_t field, unsigned threads) const {
  if (field >= fields_.size() || fields_[field].type != FieldType::Number) return {};
  if (fields_[field].joined >= 0) return {};  // no bytes of the table's rows
  // Each field is reported once. It is noted before the scan, so a second call is silent even if
  // the first found nothing. The list is written without a lock, so calls on one table must not
  // overlap.
  if (std::find(unheldTold_.begin(), unheldTold_.end(), field) != unheldTold_.end()) return {};
  unheldTold_.push_back(field);
  const auto rows = static_cast<std::size_t>(rows_);
  // One counter per range, so threads share none; the ranges come from the same arguments as in
  // the call below.
  std::vector<std::uint64_t> counts(platform::rangeCount(threads, rows, platform::kRowsPerThread), 0);
  platform::forEachRange(threads, rows, platform::kRowsPerThread, [&](std::size_t range, std::size_t begin, std::size_t end) {
    std::string text;
    // The rows were checked to fit when the table was read.
    const std::size_t length = fields_[field].length;
    const std::uint8_t* value = bytes_.data() + headerLength_ + begin * rowLength_ + fields_[field].offset;
    for (std::size_t row = begin; row < end; ++row, value += rowLength_) {
      // Only a stated exponent goes beyond a double: a quick look for its
      // letter (e, E, d or D) first, as every row is looked at.
      if (!mayHoldExponent(value, length) || isDeleted(row)) continue;
      text.clear();
      if (readNumber(text, asText(Bytes(value, length))) == NumberReading::Unheld) ++counts[range];
    }
  });
  std::uint64_t count = 0;
  for (std::uint64_t n : counts) count += n;
  if (count == 0) return {};
  return "field " + fields_[field].name + ": " + std::to_string(count) +
         (count == 1 ? " value is a number" : " values are numbers") +
         " too large or too small for a double; " +
         (count == 1 ? "it is" : "they are") + " read as null";
}

// Gives each record the first CSV row whose key equals the decoded text of its key field, then
// adds the CSV columns as fields. An unknown field or column throws before the table is changed.
// The table keeps a pointer to `csv`, which must outlive it.
JoinCounts AttributeTable::join(const CsvTable& csv, std::string_view keyField, std::string_view keyColumn,
                                std::vector<std::string>& warnings, unsigned threads) {
  const FieldLookup key = readableField(keyField);
  if (key.unread != nullptr) throw Failure("-joinkey: " + unreadFieldReason(*key.unread));
  if (!key.field) throw Failure("-joinkey: " + missingFieldReason(keyField));
  const std::optional<std::size_t> column = csv.findColumn(keyColumn);
  if (!column) {
    std::vector<std::string_view> names(csv.columns().begin(), csv.columns().end());
    const std::string_view nearest = nearestName(keyColumn, names);
    std::string list;
    for (const std::string& name : csv.columns()) list += (list.empty() ? "" : ", ") + name;
    throw Failure("-join: the header has no column \"" + std::string(keyColumn) + "\"" +
                  (nearest.empty() ? "; its columns are " + list : "; did you mean \"" + std::string(nearest) + "\"?"));
  }
  // The first row of each key, in a flat table open to linear probing: a
  // node a key costs more than the join's whole pass on large files.
  const KeyIndex index(csv, *column, threads);
  const std::uint64_t repeats = index.repeats;
  std::vector<std::string> repeated;
  // Only rows that have a key are listed as repeats, so the value is present.
  for (std::uint32_t r : index.firstRepeats) repeated.emplace_back(*csv.value(r, *column));
  if (repeats > 0) {
    warnings.push_back(std::to_string(repeats) + (repeats == 1 ? " row repeats a key" : " rows repeat a key") +
                       " of an earlier row (" + keyList(repeated, repeats) + "); the first row of each key is joined");
  }
  JoinCounts counts;
  // Every record starts unmatched; the threads then write only the entries of their own rows.
  joinedRow_.assign(static_cast<std::size_t>(rows_), kNoJoinedRow);
  // The rows look up their keys in ranges on the threads; the counts and
  // the first unmatched keys join in row order.
  if (fields_[*key.field].type == FieldType::Text && convertsTextOnOneThread()) threads = 1;
  // What one range finds. Each keeps up to three keys of its own, as the ranges before it may have
  // none to offer.
  struct Found {
    std::uint64_t matched = 0;
    std::uint64_t unmatched = 0;
    std::vector<std::string> unmatchedKeys;
  };
  const std::size_t rows = static_cast<std::size_t>(rows_);
  std::vector<Found> found(platform::rangeCount(threads, rows, platform::kRowsPerThread));
  platform::forEachRange(threads, rows, platform::kRowsPerThread, [&](std::size_t r, std::size_t begin, std::size_t end) {
    Found& part = found[r];
    std::string text;
    for (std::size_t row = begin; row < end; ++row) {
      text.clear();
      // Deleted records and blank keys count as unmatched, but there is no key to quote for them.
      const bool has = appendValue(text, row, *key.field);
      const std::uint32_t at = has ? index.find(text) : kNoJoinedRow;
      if (at == kNoJoinedRow) {
        ++part.unmatched;
        if (has && part.unmatchedKeys.size() < kListedKeys) part.unmatchedKeys.push_back(text);
        continue;
      }
      ++part.matched;
      joinedRow_[row] = at;
    }
  });
  std::vector<std::string> unmatchedKeys;
  for (Found& part : found) {
    counts.matched += part.matched;
    counts.unmatched += part.unmatched;
    // Ranges are visited in row order: if the first holds one key and the second three, the list
    // takes one and then two.
    for (std::string& k : part.unmatchedKeys) {
      if (unmatchedKeys.size() < kListedKeys) unmatchedKeys.push_back(std::move(k));
    }
  }
  // A CSV row that serves several records counts as used once. Rows that repeat an earlier key are
  // never joined, so they end up among the unused, as do rows without a key.
  std::vector<char> used(csv.rowCount(), 0);
  for (const std::uint32_t at : joinedRow_) {
    if (at != kNoJoinedRow) used[at] = 1;
  }
  std::vector<std::string> unusedKeys;
  for (std::size_t r = 0; r < csv.rowCount(); ++r) {
    if (used[r]) continue;
    ++counts.unusedRows;
    const std::optional<std::string_view> k = csv.value(r, *column);
    if (k && unusedKeys.size() < kListedKeys) unusedKeys.emplace_back(*k);
  }
  // Warns when fewer than half the records match: 4 of 10 does, 5 of 10 does not, and an empty
  // table does not.
  if (counts.matched * 2 < rows_) {
    warnings.push_back("-joinkey: " + std::to_string(counts.matched) + " of " + std::to_string(rows_) +
                       " records have a row; keys of the table without one: " + keyList(unmatchedKeys, counts.unmatched) +
                       "; of the CSV without a record: " + keyList(unusedKeys, counts.unusedRows));
  }
  // The columns, after the table's fields; one of a field's name replaces it.
  std::vector<std::string> replaced;
  for (std::size_t c = 0; c < csv.columns().size(); ++c) {
    if (c == *column || csv.columns()[c].empty()) continue;
    // A number column when every value reads as one, looked at on the threads.
    std::vector<char> rangeNumbers(platform::rangeCount(threads, csv.rowCount(), platform::kRowsPerThread), 1);
    // Empty cells are passed over, so "12", nothing and "3.5" make a number column, and so does a
    // column with no values at all. One value such as "007" makes the column text and ends its
    // range early.
    platform::forEachRange(threads, csv.rowCount(), platform::kRowsPerThread,
                           [&](std::size_t r, std::size_t begin, std::size_t end) {
                             for (std::size_t row = begin; row < end && rangeNumbers[r]; ++row) {
                               if (const std::optional<std::string_view> v = csv.value(row, c)) {
                                 rangeNumbers[r] = readsAsNumber(*v);
                               }
                             }
                           });
    const bool numbers = std::all_of(rangeNumbers.begin(), rangeNumbers.end(), [](char n) { return n != 0; });
    // Only the table's own field is replaced, not a column joined before. Erasing shifts the
    // numbers of later fields, and the key field itself may go, so the key's number must not be
    // used from here on.
    if (const std::optional<std::size_t> own = findField(csv.columns()[c]); own && fields_[*own].joined < 0) {
      replaced.push_back(fields_[*own].name);
      fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(*own));
      rawNames_.erase(rawNames_.begin() + static_cast<std::ptrdiff_t>(*own));
    }
    TableField field;
    field.name = csv.columns()[c];
    field.typeCode = numbers ? 'N' : 'C';
    field.type = numbers ? FieldType::Number : FieldType::Text;
    // The CSV column's number; being non-negative, it sends appendValue to the CSV and keeps
    // decodeNames from touching the name.
    field.joined = static_cast<std::int32_t>(c);
    fields_.push_back(field);
    rawNames_.push_back(field.name);
  }
  if (!replaced.empty()) {
    std::string names;
    for (const std::string& name : replaced) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    warnings.push_back("-join: the columns " + names + " replace the table's fields of that name");
  }
  joined_ = &csv;
  return counts;
}

// Takes over a finished join without matching again. Both tables must have the same rows and
// layout, because the copied fields carry row offsets and joinedRow_ goes by row number. The bytes
// and the encoding stay this table's own.
void AttributeTable::joinAs(const AttributeTable& joined) {
  fields_ = joined.fields_;
  rawNames_ = joined.rawNames_;
  joinedRow_ = joined.joinedRow_;
  joined_ = joined.joined_;
}

// Asks the sources in order of weight: the option, the .cpg file, the language driver, then the
// text itself. An option that cannot be used throws, as it was asked for outright; the file's own
// hints only warn and give way to the next.
TableEncoding chooseEncoding(const AttributeTable& table, std::optional<std::string_view> option,
                             std::optional<std::string_view> cpgText,
                             std::vector<std::string>& warnings) {
  auto usable = [&](std::uint32_t codePage) {
    return codePage == text::kUtf8CodePage || codePage == text::kLatin1CodePage ||
           text::singleBytePage(codePage) != nullptr ||
           (text::isDoubleByte(codePage) && platform::CodePageConverter(codePage).isOpen());
  };
  if (option) {
    auto codePage = text::codePageFromName(*option);
    if (!codePage || !usable(*codePage)) {
      throw Failure("the encoding \"" + std::string(*option) + "\" is not one this program converts");
    }
    return TableEncoding{*codePage, "-encoding"};
  }
  if (cpgText) {
    // Some writers put a UTF-8 byte order mark before the name.
    if (cpgText->starts_with("\xEF\xBB\xBF")) cpgText->remove_prefix(3);
    auto codePage = text::codePageFromName(*cpgText);
    if (codePage && usable(*codePage)) return TableEncoding{*codePage, "the .cpg file"};
    warnings.push_back("the .cpg file names an encoding this program does not convert (\"" +
                       printable(trimText(*cpgText), 40) + "\"); it is passed over");
  }
  if (table.languageDriver() != 0) {
    auto codePage = text::codePageFromLanguageDriver(table.languageDriver());
    if (codePage && usable(*codePage)) return TableEncoding{*codePage, "the language driver"};
    warnings.push_back("the table's language driver " + hexByte(table.languageDriver()) +
                       " names no encoding this program converts; it is passed over");
  }
  // Comes last because it may read every text value of the table.
  if (table.textIsUtf8()) return TableEncoding{text::kUtf8CodePage, "its text"};
  warnings.push_back(
      "the table's text is not UTF-8 and no encoding is given; it is read as CP1252");
  return TableEncoding{1252, "a guess"};
}

AttributeTable readDecodedTable(Bytes bytes, std::optional<std::string_view> encodingOption,
                                std::optional<std::string_view> cpgText,
                                std::vector<std::string>& warnings, const TableJoin* join) {
  AttributeTable table = AttributeTable::read(bytes);
  for (const std::string& line : table.warnings()) warnings.push_back(line);
  const TableEncoding encoding = chooseEncoding(table, encodingOption, cpgText, warnings);
  // Has to precede the join, which compares decoded text with the CSV's keys.
  if (!table.setEncoding(encoding.codePage)) {
    throw Failure("the system has no converter for the table's encoding " +
                  text::codePageName(encoding.codePage));
  }
  // A join already made on another table is preferred to matching the CSV again.
  if (join != nullptr && join->table != nullptr) {
    table.joinAs(*join->table);
  } else if (join != nullptr && join->csv != nullptr) {
    // Collects the join's warnings without passing them on to the caller's list.
    std::vector<std::string> told;
    table.join(*join->csv, join->field, join->column, told);
  }
  return table;
}

}  // namespace quillmap
