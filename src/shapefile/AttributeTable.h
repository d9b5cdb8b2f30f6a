// The attribute table (.dbf) of a shapefile, read in place from its bytes:
// a 32-byte header, 32-byte field descriptors up to a 0x0D byte or the
// header's end, then fixed-length rows, each a deletion flag and the
// fields' text. Row n belongs to the n-th record of the main file.
//
// Nothing is copied: rows and values are read from the bytes, which must
// outlive the table. Every read is checked against the end of the bytes,
// whatever the header and descriptors state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "shapefile/ByteReader.h"
#include "text/CodePages.h"

namespace quillmap {

enum class FieldType {
  Text,     // C
  Number,   // N and F
  Date,     // D
  Logical,  // L
  Unread,   // memo and every other type
};

struct TableField {
  std::string name;  // up to the first NUL, decoded in the table's encoding
  char typeCode = 0;
  FieldType type = FieldType::Unread;
  std::uint32_t offset = 0;  // from the row's start, after the deletion flag
  std::uint32_t length = 0;
  std::uint8_t decimals = 0;
  // The column of a joined CSV file it comes from, or -1 for the table's own.
  std::int32_t joined = -1;
};

class CsvTable;

// What a join found: table rows with a CSV row, without one, and CSV rows
// that no table row took.
struct JoinCounts {
  std::uint64_t matched = 0;
  std::uint64_t unmatched = 0;
  std::uint64_t unusedRows = 0;
};

// A field that an option names: `field` when its values are read, else
// `unread` when the name is a field of a type that is not read.
struct FieldLookup {
  std::optional<std::size_t> field;
  const TableField* unread = nullptr;
};

// The table's text encoding and how it was chosen.
struct TableEncoding {
  std::uint32_t codePage = text::kUtf8CodePage;
  std::string source;  // "-encoding", "the .cpg file", "the language driver", ...
};

class AttributeTable {
 public:
  // Throws Failure, with the reason, when the header or a field descriptor
  // does not fit the bytes or the fields do not fit the row length.
  static AttributeTable read(Bytes table);

  AttributeTable(AttributeTable&&) noexcept;
  AttributeTable& operator=(AttributeTable&&) noexcept;
  ~AttributeTable();

  const std::vector<TableField>& fields() const { return fields_; }
  // The field of that name in any letter case, or none.
  std::optional<std::size_t> findField(std::string_view name) const;
  // The field of that name as findField finds it, if its values are read.
  FieldLookup readableField(std::string_view name) const;
  // "NAME, FIPS, BIR74" for a message, "no fields" for none.
  std::string fieldList() const;
  // Why a field option cannot use `name`, in the one wording every field
  // option gives after its own name: the table has no field "NAME"; did
  // you mean "NEAREST"? (or its fields are ...), or the field is of a type
  // that is not read.
  std::string missingFieldReason(std::string_view name) const;
  std::string unreadFieldReason(const TableField& field) const;

  std::uint8_t languageDriver() const { return languageDriver_; }
  std::uint64_t statedRowCount() const { return statedRows_; }
  // The whole rows the bytes hold, at most the stated count.
  std::uint64_t rowCount() const { return rows_; }
  // Lines about what the table lacks (rows cut off), for the user.
  const std::vector<std::string>& warnings() const { return warnings_; }

  // True when every text field of every row is valid UTF-8.
  bool textIsUtf8() const;

  // Decodes text and field names in this code page; false, with the
  // encoding left as it was, when there is no converter for it.
  bool setEncoding(std::uint32_t codePage);
  std::uint32_t codePage() const { return codePage_; }
  // True when text goes through the system's converter, which one thread at
  // a time uses; numbers, dates and logicals never do.
  bool convertsTextOnOneThread() const { return converter_ != nullptr; }

  // A row past rowCount() reads as deleted.
  bool isDeleted(std::uint64_t row) const;
  // The field's bytes in the row; empty past rowCount().
  Bytes rawValue(std::uint64_t row, std::size_t field) const;

  // Appends the value as normalised UTF-8 text (see TableValues.h); false
  // for a null value, a deleted or missing row and an unread type.
  // Text in a double-byte code page goes through the table's one converter,
  // one thread at a time: others reading such text meanwhile wait.
  bool appendValue(std::string& out, std::uint64_t row, std::size_t field) const;
  // A number field's value; none when null or not a number field.
  std::optional<double> number(std::uint64_t row, std::size_t field) const;
  // The line that tells of a number field's values a double cannot hold,
  // read as null; none when it has none, or when it was asked for before:
  // a field used twice is told of once. Asked while a conversion is
  // prepared, from one thread; the rows are looked at on `threads`.
  std::optional<std::string> unheldNumbersNote(std::size_t field, unsigned threads = 1) const;

  // Joins the CSV's columns to the rows, after the table's own fields: the
  // row whose field `keyField` has the normalised text of column
  // `keyColumn` takes that CSV row's values (of a key that repeats, the
  // first row's), the others nulls. A column is a number field when every
  // value reads wholly as a number without a leading zero, else text. A
  // column named as a field of the table (other than the key column)
  // replaces it. Throws Failure for a key field or column there is none of,
  // with the nearest name; warnings go to `warnings`. `csv` must outlive
  // the table.
  // The keys are looked up on up to `threads` threads; the join is the
  // same for any number.
  JoinCounts join(const CsvTable& csv, std::string_view keyField, std::string_view keyColumn,
                  std::vector<std::string>& warnings, unsigned threads = 1);
  // Takes the join of another reading of the same bytes in the same
  // encoding, which must outlive this one.
  void joinAs(const AttributeTable& joined);

 private:
  AttributeTable() = default;
  void appendText(std::string& out, const std::uint8_t* bytes, std::size_t count) const;
  void decodeNames();

  Bytes bytes_;
  std::vector<TableField> fields_;
  std::vector<std::string> rawNames_;
  std::vector<std::string> warnings_;
  std::uint64_t statedRows_ = 0;
  std::uint64_t rows_ = 0;
  std::uint32_t headerLength_ = 0;
  std::uint32_t rowLength_ = 0;
  std::uint8_t languageDriver_ = 0;
  std::uint32_t codePage_ = text::kUtf8CodePage;
  const text::SingleBytePage* page_ = nullptr;
  struct SharedConverter;  // the converter and the lock on it
  std::unique_ptr<SharedConverter> converter_;
  mutable std::vector<std::size_t> unheldTold_;
  const CsvTable* joined_ = nullptr;
  std::vector<std::uint32_t> joinedRow_;  // per row: its CSV row, or kNoJoinedRow
};

// The encoding of a table, in this order: the encoding option, the .cpg
// file's text, the header's language-driver byte; otherwise UTF-8 when the
// text is valid UTF-8, else CP1252. Throws Failure for an option naming no
// encoding known here; a .cpg or language driver that names none is passed
// over with a warning, and so is the guess of CP1252.
TableEncoding chooseEncoding(const AttributeTable& table, std::optional<std::string_view> option,
                             std::optional<std::string_view> cpgText,
                             std::vector<std::string>& warnings);

// A join each reading of a layer's table applies: the CSV and its key.
struct TableJoin {
  const CsvTable* csv = nullptr;
  std::string field;
  std::string column;
  // A reading of the table already joined, whose join is taken as it is.
  const AttributeTable* table = nullptr;
};

// Reads the table and decodes it in the encoding chooseEncoding settles on;
// the table's own warnings join `warnings`, those found before a Failure
// included. With `join`, its columns join the table; the join's warnings
// are left to whoever joined it first.
AttributeTable readDecodedTable(Bytes bytes, std::optional<std::string_view> encodingOption,
                                std::optional<std::string_view> cpgText,
                                std::vector<std::string>& warnings, const TableJoin* join = nullptr);

}  // namespace quillmap
