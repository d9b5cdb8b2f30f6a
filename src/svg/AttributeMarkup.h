// The markup that ties an element to its record's row of the attribute
// table: id, class tokens and data-* attributes in the element's start tag,
// and a <title> child.
//
// The markup of a record is a function of its position, the table and the
// options alone: ids that repeat are settled up front over the whole table,
// so that records can be written in any grouping and the notes about them
// merged in record order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shapefile/AttributeTable.h"

namespace quillmap {

// The attribute options as given on the command line.
struct AttributeOptions {
  std::string idField;
  std::string idPrefix;
  std::vector<std::string> dataFields;  // "*" stands for every field
  std::string titleField;
  std::vector<std::string> classFields;
  std::optional<std::string> encoding;

  // True when the document is to carry attributes, so that the table is read.
  bool wanted() const {
    return !idField.empty() || !dataFields.empty() || !titleField.empty() || !classFields.empty();
  }
};

// "F1, F2 ,F3" -> {"F1", "F2", "F3"}, empty items left out.
std::vector<std::string> splitFieldList(std::string_view list);

// "data-" + the field name in lower case, each character other than a-z,
// 0-9, "-" and "_" as "_", so that element.dataset can read it.
std::string dataAttributeName(std::string_view fieldName);
// The value of a class token: lower case, with white space and the
// characters a CSS identifier cannot hold as "_".
std::string classTokenText(std::string_view text);
void appendClassToken(std::string& out, std::string_view text);

// The options resolved against the table: field indices and the names the
// markup uses.
struct AttributeFields {
  struct Data {
    std::size_t field;
    std::string attribute;  // "data-name"
  };
  struct Class {
    std::size_t field;
    std::string prefix;  // "rate-"
  };
  std::optional<std::size_t> id;
  std::string idPrefix;
  std::vector<Data> data;
  std::optional<std::size_t> title;
  std::vector<Class> classes;

  // Throws Failure when a field named is not in the table or is of a type
  // that is not read; the reason lists the table's fields. With
  // `fillClasses` (the theme's fill-N tokens on the elements too) a field
  // whose tokens would read fill-… is renamed, with a warning.
  static AttributeFields resolve(const AttributeTable& table, const AttributeOptions& options,
                                 std::vector<std::string>& warnings, bool fillClasses = false);
};

// The rows whose id repeats an earlier row's; they give their record no id.
class RepeatedIds {
 public:
  RepeatedIds() = default;
  // The ids are read on up to `threads` threads (one where the table's text
  // needs the system's converter); the result is the same for any number.
  RepeatedIds(const AttributeTable& table, const AttributeFields& fields, unsigned threads = 1);
  // The earlier row that holds the id of `row`, or none; kElsewhere where
  // another layer's element or a layer's group holds it.
  std::optional<std::uint64_t> ownerOf(std::uint64_t row) const;
  static constexpr std::uint64_t kElsewhere = UINT64_MAX;
  // In a document of layers, gives no id to the rows whose id is in
  // `taken` (the layers' names and the ids of the layers before), then adds
  // the ids its rows keep to `taken`.
  void settleAcrossLayers(const AttributeTable& table, const AttributeFields& fields,
                          std::unordered_set<std::string>& taken);

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> repeats_;  // row, owner; by row
};

// The table and the resolved options, everything the markup of any record
// is made from; it stays in place while elements are written.
struct RecordAttributes {
  AttributeTable table;
  AttributeFields fields;
  RepeatedIds repeats;

  // Reads the table, settles its encoding (the option, then `cpgText`, the
  // .cpg file's text) and resolves the options. Throws Failure when the
  // table cannot be read or names no field asked for; the warnings found
  // before it are in `warnings`. With `join`, its columns join the table.
  static std::unique_ptr<RecordAttributes> prepare(Bytes tableBytes,
                                                   std::optional<std::string_view> cpgText,
                                                   const AttributeOptions& options,
                                                   std::vector<std::string>& warnings,
                                                   unsigned threads = 1, bool fillClasses = false,
                                                   const TableJoin* join = nullptr);
};

// What the markup of a run of records has to say, summed; notes of
// consecutive runs merge with `merge` in record order.
struct AttributeNotes {
  static constexpr std::size_t kListed = 10;
  std::uint64_t repeatedIds = 0;
  std::vector<std::uint64_t> repeatedIdRecords;  // the first kListed record numbers
  // Ids that a layer's group or an element of an earlier layer holds.
  std::uint64_t takenIds = 0;
  std::vector<std::uint64_t> takenIdRecords;
  std::uint64_t recordsWithoutRow = 0;
  std::uint64_t firstRecordWithoutRow = 0;

  void merge(const AttributeNotes& later);
  // One line each, for the user.
  std::vector<std::string> lines(std::uint64_t rowCount) const;
};

// Builds the markup of one element at a time into buffers it keeps, so that
// a record costs no allocation once they have grown.
class ElementAttributes {
 public:
  ElementAttributes(const AttributeTable& table, const AttributeFields& fields,
                    const RepeatedIds& repeats);

  // Starts the element of the record at `position` (0 for the first), with
  // record number `number` for the notes.
  void start(std::uint64_t position, std::uint64_t number, AttributeNotes& notes);
  // More class tokens and attributes for the element (a thematic style),
  // between start() and the writing; the attribute value is escaped here.
  void addClass(std::string_view token);
  void addAttribute(std::string_view name, std::string_view value);

  // " id='…' class='…' data-…='…'" and the extra attributes, in that order;
  // empty when the record has none.
  const std::string& startTagText();
  // "<title>…</title>", or empty.
  const std::string& titleText() const { return title_; }

 private:
  const AttributeTable& table_;
  const AttributeFields& fields_;
  const RepeatedIds& repeats_;
  std::string id_;
  std::string classes_;
  std::string data_;
  std::string extra_;
  std::string title_;
  std::string value_;
  std::string token_;
  std::string tag_;
};

}  // namespace quillmap
