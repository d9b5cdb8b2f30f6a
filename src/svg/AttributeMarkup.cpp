/*
 * Turns table rows into the id, class, data- attributes and title of SVG elements.
 * RecordAttributes::prepare decodes the table, resolves the options' field names to column numbers
 * once and finds the ids that occur more than once; ElementAttributes::start then builds the texts
 * of one record from these. Its buffers are used again for the next record, so addClass and
 * addAttribute belong between start, which clears them, and startTagText, which joins them.
 * Records that lose their id or have no row are counted in AttributeNotes, which can be merged and
 * written out as lines.
 */
#include "svg/AttributeMarkup.h"

#include <algorithm>
#include <unordered_map>

#include "diag/Failure.h"
#include "platform/ParallelRanges.h"
#include "text/Ascii.h"
#include "theme/ClassRule.h"
#include "text/Decoding.h"
#include "text/XmlText.h"

namespace quillmap {

namespace {

// The bytes after the first of a UTF-8 character have the form 10xxxxxx: of C3 A9 the second
// counts as one, the first does not.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Capitals are not in the set, so callers lower the letter first.
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A code outside printable ASCII is shown as "?", so that it cannot garble the warning.
std::string typeName(const TableField& field) {
  std::string code(1, field.typeCode);
  if (field.typeCode < 0x20 || field.typeCode > 0x7E) code = "?";
  return code;
}

// The field an option names; a Failure says why it names none.
std::size_t namedField(const AttributeTable& table, std::string_view option, std::string_view name) {
  // A field that is there but of a type that is not read gets its own reason, ahead of the one for
  // a missing field.
  const FieldLookup found = table.readableField(name);
  if (found.unread != nullptr) throw Failure("-" + std::string(option) + ": " + table.unreadFieldReason(*found.unread));
  if (!found.field) throw Failure("-" + std::string(option) + ": " + table.missingFieldReason(name));
  return *found.field;
}

void appendRepairedText(std::string& out, std::string_view text) {
  text::appendRepairedUtf8(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

// Empty items are dropped, so " A, ,B" gives "A" and "B", and an empty list gives nothing.
std::vector<std::string> splitFieldList(std::string_view list) {
  std::vector<std::string> items;
  while (true) {
    std::size_t comma = list.find(',');
    std::string_view item = text::trimBlanks(list.substr(0, comma));
    if (!item.empty()) items.emplace_back(item);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return items;
}

// Puts one "_" for each character outside the set, not for each byte, by passing over continuation
// bytes: "POP 2020" gives "data-pop_2020" and "Größe" gives "data-gr__e". Different fields can end
// up with one name, which resolve sorts out.
std::string dataAttributeName(std::string_view fieldName) {
  std::string name = "data-";
  for (char c : fieldName) {
    if (isContinuation(c)) continue;
    char l = text::toLowerAscii(c);
    name.push_back(isWordChar(l) ? l : '_');
  }
  if (fieldName.empty()) name.push_back('_');
  return name;
}

// Blanks and punctuation become "_", so a value stays one token: "Main St." gives "main_st_".
// Bytes of characters beyond ASCII pass through unchanged, unlike in dataAttributeName.
void appendClassToken(std::string& out, std::string_view text) {
  for (char c : text) {
    // Characters from U+0080 on may stand in an identifier.
    if (static_cast<unsigned char>(c) >= 0x80) {
      out.push_back(c);
      continue;
    }
    char l = text::toLowerAscii(c);
    out.push_back(isWordChar(l) ? l : '_');
  }
}

std::string classTokenText(std::string_view text) {
  std::string token;
  appendClassToken(token, text);
  return token;
}

// A field that cannot be used is a Failure; a name that had to be changed, or a field "*" leaves
// out, is a warning. Later steps work with column numbers alone.
AttributeFields AttributeFields::resolve(const AttributeTable& table, const AttributeOptions& options,
                                         std::vector<std::string>& warnings, bool fillClasses) {
  AttributeFields fields;
  if (!options.idField.empty()) {
    fields.id = namedField(table, "idfield", options.idField);
    appendRepairedText(fields.idPrefix, options.idPrefix);
  }
  if (!options.titleField.empty()) {
    fields.title = namedField(table, "titlefield", options.titleField);
  }

  std::vector<std::size_t> data;
  std::string passedOver;
  for (const std::string& item : options.dataFields) {
    if (item == "*") {
      for (std::size_t i = 0; i < table.fields().size(); ++i) {
        const TableField& f = table.fields()[i];
        if (f.type != FieldType::Unread) {
          data.push_back(i);
        } else if (passedOver.find(f.name + " (") == std::string::npos) {
          passedOver += (passedOver.empty() ? "" : ", ") + f.name + " (" + typeName(f) + ")";
        }
      }
      continue;
    }
    data.push_back(namedField(table, "datafields", item));
  }
  if (!passedOver.empty()) {
    warnings.push_back("-datafields=*: fields of types that are not read are left out: " +
                       passedOver);
  }
  // Each field once, each attribute name once: "A B" and "A_B" both read
  // data-a_b, and an element cannot carry one attribute twice.
  std::vector<std::size_t> seen;
  for (std::size_t field : data) {
    // The first mention sets the place: "B,*" writes B ahead of the other fields and not again
    // among them.
    if (std::find(seen.begin(), seen.end(), field) != seen.end()) continue;
    seen.push_back(field);
    std::string base = dataAttributeName(table.fields()[field].name);
    std::string name = base;
    // The numbered name is tested against those given so far as well. If "data-a_b" and
    // "data-a_b_2" are both taken, the next one becomes "data-a_b_3".
    for (int n = 2; std::any_of(fields.data.begin(), fields.data.end(),
                                [&](const Data& d) { return d.attribute == name; });
         ++n) {
      name = base + "_" + std::to_string(n);
    }
    if (name != base) {
      warnings.push_back("field " + table.fields()[field].name + " is written as " + name +
                         ", as " + base + " is taken");
    }
    fields.data.push_back({field, name});
  }

  for (const std::string& item : options.classFields) {
    const std::size_t field = namedField(table, "classfield", item);
    // Compared by column, so two spellings that lead to the same field count as one.
    if (std::any_of(fields.classes.begin(), fields.classes.end(),
                    [&](const Class& c) { return c.field == field; })) {
      continue;
    }
    std::string prefix = classTokenText(table.fields()[field].name) + "-";
    // "fill-4" of a field FILL would be the theme's class 4 too, which the
    // stylesheet colours last: the field's tokens take another name.
    if (fillClasses && prefix == kFillClassPrefix) {
      // A name no other field named gives.
      auto taken = [&](const std::string& candidate) {
        // Goes over the options and not over fields.classes, since a field named later in the list
        // has no entry there yet and its prefix must be kept clear too.
        return std::any_of(options.classFields.begin(), options.classFields.end(), [&](const std::string& other) {
          const std::optional<std::size_t> f = table.findField(other);
          return f && classTokenText(table.fields()[*f].name) + "-" == candidate;
        });
      };
      // FILL normally gets "fill_2-"; if a field FILL_2 is among the class fields as well, it gets
      // "fill_3-".
      for (int n = 2; taken(prefix); ++n) {
        prefix = classTokenText(table.fields()[field].name) + "_" + std::to_string(n) + "-";
      }
      warnings.push_back("-classfield=" + item + ": its class tokens are written " + prefix +
                         "VALUE, as " + std::string(kFillClassPrefix) + "VALUE names the -fillby classes");
    }
    fields.classes.push_back({field, std::move(prefix)});
  }
  return fields;
}

// Fills repeats_ with pairs of a row and the earliest row with the same id, in order of the first.
// Without an id field it stays empty.
RepeatedIds::RepeatedIds(const AttributeTable& table, const AttributeFields& fields, unsigned threads) {
  if (!fields.id) return;
  const std::size_t field = *fields.id;
  if (table.fields()[field].type == FieldType::Text && table.convertsTextOnOneThread()) threads = 1;
  // The rows by the hash of their id; the values themselves are read again
  // only where hashes meet, so that this costs 16 bytes a row.
  struct Entry {
    std::uint64_t hash;
    std::uint64_t row;
  };
  // Marks a row without an id; no row number comes near it.
  constexpr std::uint64_t kNull = UINT64_MAX;
  platform::FilledVector<Entry> entries(static_cast<std::size_t>(table.rowCount()));
  platform::forEachRange(threads, entries.size(), platform::kRowsPerThread, [&](std::size_t, std::size_t begin, std::size_t end) {
    // Each range has a string of its own and writes only the entries of its own rows, so the
    // threads share nothing they change.
    std::string value;
    for (std::size_t row = begin; row < end; ++row) {
      value.clear();
      // The id prefix is left out: it is the same for the whole table and cannot change which ids
      // are equal.
      entries[row] = table.appendValue(value, row, field) ? Entry{std::hash<std::string>{}(value), row}
                                                          : Entry{0, kNull};
    }
  });
  // Null rows must go before `n` is taken and the parts are counted, or rows without an id would
  // be compared as if they had one.
  std::erase_if(entries, [](const Entry& e) { return e.row == kNull; });
  // Into parts by the hash's top byte, so that equal ids share a part: a
  // pass that counts and one that moves, in ranges on the threads. Each
  // part is then settled on its own thread: sorted by hash and row, a run
  // of equal hashes by value, equal ids next to each other, the earliest
  // row first.
  constexpr std::size_t kParts = 256;
  // The top 8 bits give 0 to 255, one value for each part.
  auto partOf = [](const Entry& e) { return static_cast<std::size_t>(e.hash >> 56); };
  const std::size_t n = entries.size();
  // Both passes split the same `n` by the same thread count and minimum, so range r covers the
  // same entries in each. The move relies on that, as it uses the slots that range r counted.
  const std::size_t ranges = platform::rangeCount(threads, n, platform::kRowsPerThread);
  std::vector<std::size_t> counts(ranges * kParts, 0);  // range-major
  platform::forEachRange(threads, n, platform::kRowsPerThread, [&](std::size_t r, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) ++counts[r * kParts + partOf(entries[i])];
  });
  // Set to `n` throughout so that the entry behind the last part is its end; the loop fills in the
  // others.
  std::vector<std::size_t> partStart(kParts + 1, n);
  // Turns counts into start positions, part by part and range by range within it. With two ranges
  // counting 3 and 2 entries for part 0, and 1 and 4 for part 1, the starts are 0 and 3, then 5
  // and 6, and part 1 begins at 5.
  for (std::size_t part = 0, at = 0; part < kParts; ++part) {
    partStart[part] = at;
    for (std::size_t r = 0; r < ranges; ++r) {
      const std::size_t count = counts[r * kParts + part];
      counts[r * kParts + part] = at;
      at += count;
    }
  }
  platform::FilledVector<Entry> parts(n);
  // The ranges' slots do not overlap, so the threads write into one vector without a lock.
  platform::forEachRange(threads, n, platform::kRowsPerThread, [&](std::size_t r, std::size_t begin, std::size_t end) {
    std::size_t* next = &counts[r * kParts];
    for (std::size_t i = begin; i < end; ++i) parts[next[partOf(entries[i])]++] = entries[i];
  });
  // One list for each part, so that no two threads append to the same one.
  std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> found(kParts);
  platform::forEachRange(threads, kParts, 1, [&](std::size_t, std::size_t firstPart, std::size_t lastPart) {
    // Two buffers, as a comparison needs both values at once.
    std::string a;
    std::string b;
    auto valueOf = [&](std::string& out, std::uint64_t row) -> const std::string& {
      out.clear();
      table.appendValue(out, row, field);
      return out;
    };
    for (std::size_t part = firstPart; part < lastPart; ++part) {
      const auto at = [&](std::size_t i) { return parts.begin() + static_cast<std::ptrdiff_t>(i); };
      std::sort(at(partStart[part]), at(partStart[part + 1]),
                [](const Entry& x, const Entry& y) { return x.hash != y.hash ? x.hash < y.hash : x.row < y.row; });
      // Goes from one run of equal hashes to the next; a run of one entry has nothing to compare.
      for (std::size_t first = partStart[part], end = first; first < partStart[part + 1]; first = end) {
        end = first + 1;
        while (end < partStart[part + 1] && parts[end].hash == parts[first].hash) ++end;
        if (end - first < 2) continue;
        // Different ids can share a hash. Ordered by row alone, ids X, Y, X would keep the two X
        // apart, and the pass below, which looks at neighbours, would miss the repeat.
        std::sort(at(first), at(end), [&](const Entry& x, const Entry& y) {
          int order = valueOf(a, x.row).compare(valueOf(b, y.row));
          return order != 0 ? order < 0 : x.row < y.row;
        });
      }
      // `first` is the earliest row of the current id and moves on when the id changes. Rows 4, 9
      // and 12 with one id give the pairs (9, 4) and (12, 4). An empty part runs no pass.
      std::size_t first = partStart[part];
      for (std::size_t i = first + 1; i < partStart[part + 1]; ++i) {
        // The hashes are compared first, which spares reading the values from the table when they
        // differ.
        if (parts[i].hash == parts[first].hash && valueOf(a, parts[i].row) == valueOf(b, parts[first].row)) {
          found[part].emplace_back(parts[i].row, parts[first].row);
        } else {
          first = i;
        }
      }
    }
  });
  // The parts come in the order of the hashes, while ownerOf searches by row, so the whole list is
  // sorted once more.
  for (const auto& repeats : found) repeats_.insert(repeats_.end(), repeats.begin(), repeats.end());
  std::sort(repeats_.begin(), repeats_.end());
}

// Gives nothing for a row that may keep its id, and also for one without an id. Relies on repeats_
// being sorted by row.
std::optional<std::uint64_t> RepeatedIds::ownerOf(std::uint64_t row) const {
  auto at = std::lower_bound(repeats_.begin(), repeats_.end(), row,
                             [](const auto& repeat, std::uint64_t r) { return repeat.first < r; });
  if (at == repeats_.end() || at->first != row) return {};
  return at->second;
}

// Withholds ids that `taken` already holds and adds the rest of this table's to it. Layers have to
// be settled one after the other, since the first to come keeps the id.
void RepeatedIds::settleAcrossLayers(const AttributeTable& table, const AttributeFields& fields,
                                     std::unordered_set<std::string>& taken) {
  if (!fields.id) return;
  // Collected apart, because ownerOf searches repeats_ during the loop and needs it sorted.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> elsewhere;
  std::vector<std::string> kept;
  std::string id;
  for (std::uint64_t row = 0; row < table.rowCount(); ++row) {
    // Here the prefix counts, unlike in the constructor: the ids are compared with those of other
    // layers, whose prefix may differ.
    id.assign(fields.idPrefix);
    // A row that repeats an earlier one of this table has lost its id already; its owner stands
    // for both.
    if (!table.appendValue(id, row, *fields.id) || ownerOf(row)) continue;
    if (taken.count(id) != 0) {
      elsewhere.emplace_back(row, kElsewhere);
    } else {
      kept.push_back(id);
    }
  }
  for (std::string& k : kept) taken.insert(std::move(k));
  if (elsewhere.empty()) return;
  const std::size_t middle = repeats_.size();
  repeats_.insert(repeats_.end(), elsewhere.begin(), elsewhere.end());
  // Both halves are in row order, and no row is in both, so a merge restores what ownerOf needs.
  std::inplace_merge(repeats_.begin(), repeats_.begin() + static_cast<std::ptrdiff_t>(middle), repeats_.end());
}

std::unique_ptr<RecordAttributes> RecordAttributes::prepare(
    Bytes tableBytes, std::optional<std::string_view> cpgText, const AttributeOptions& options,
    std::vector<std::string>& warnings, unsigned threads, bool fillClasses, const TableJoin* join) {
  std::optional<std::string_view> option;
  if (options.encoding) option = *options.encoding;
  AttributeTable table = readDecodedTable(tableBytes, option, cpgText, warnings, join);
  AttributeFields fields = AttributeFields::resolve(table, options, warnings, fillClasses);
  // Numbers that cannot be held are looked for just in the fields that reach the output.
  std::vector<std::size_t> used;
  for (std::optional<std::size_t> field : {fields.id, fields.title}) {
    if (field) used.push_back(*field);
  }
  for (const AttributeFields::Data& d : fields.data) used.push_back(d.field);
  for (const AttributeFields::Class& c : fields.classes) used.push_back(c.field);
  for (std::size_t field : used) {
    if (std::optional<std::string> note = table.unheldNumbersNote(field, threads)) warnings.push_back(std::move(*note));
  }
  // Must come before the table and the fields are moved into the result, as it reads both.
  RepeatedIds repeats(table, fields, threads);
  return std::unique_ptr<RecordAttributes>(
      new RecordAttributes{std::move(table), std::move(fields), std::move(repeats)});
}

// `later` has to hold the records that follow this object's, so that the lists keep the first
// ones. The lists stop at kListed while the counts go on.
void AttributeNotes::merge(const AttributeNotes& later) {
  for (std::uint64_t number : later.repeatedIdRecords) {
    if (repeatedIdRecords.size() < kListed) repeatedIdRecords.push_back(number);
  }
  repeatedIds += later.repeatedIds;
  for (std::uint64_t number : later.takenIdRecords) {
    if (takenIdRecords.size() < kListed) takenIdRecords.push_back(number);
  }
  takenIds += later.takenIds;
  // Tested before the count grows: once this side has a first record, it stays.
  if (recordsWithoutRow == 0) firstRecordWithoutRow = later.firstRecordWithoutRow;
  recordsWithoutRow += later.recordsWithoutRow;
}

namespace {

// " record 5" or " records 1, 2, ..."; records drawn out of order (largest
// circles first) are listed in order.
std::string recordList(std::uint64_t count, std::vector<std::uint64_t> listed) {
  // Continues the word "record", hence the "s" for more than one. With a count of 5 and 3, 1, 2
  // listed, it gives "s 1, 2, 3, ...".
  std::string line = count == 1 ? " " : "s ";
  std::sort(listed.begin(), listed.end());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    line += (i == 0 ? "" : ", ") + std::to_string(listed[i]);
  }
  if (count > listed.size()) line += ", ...";
  return line;
}

}  // namespace

// One line for each kind of trouble that occurred; with none the result is empty.
std::vector<std::string> AttributeNotes::lines(std::uint64_t rowCount) const {
  std::vector<std::string> out;
  if (repeatedIds > 0) {
    out.push_back(std::to_string(repeatedIds) + (repeatedIds == 1 ? " record repeats" : " records repeat") +
                  " the id of an earlier one and " + (repeatedIds == 1 ? "gets" : "get") + " none: record" +
                  recordList(repeatedIds, repeatedIdRecords));
  }
  if (takenIds > 0) {
    out.push_back(std::to_string(takenIds) + (takenIds == 1 ? " record has" : " records have") +
                  " an id that a layer or an element of an earlier layer holds and " +
                  (takenIds == 1 ? "gets" : "get") + " none: record" + recordList(takenIds, takenIdRecords));
  }
  if (recordsWithoutRow > 0) {
    out.push_back("the table has " + std::to_string(rowCount) +
                  " rows, fewer than the records: " + std::to_string(recordsWithoutRow) +
                  (recordsWithoutRow == 1 ? " element" : " elements") + " from record " +
                  std::to_string(firstRecordWithoutRow) + " on carry no attributes");
  }
  return out;
}

ElementAttributes::ElementAttributes(const AttributeTable& table, const AttributeFields& fields,
                                     const RepeatedIds& repeats)
    : table_(table), fields_(fields), repeats_(repeats) {}

// `position` is the row, counted from 0; `number` is what the notes call the record. Builds the
// texts into separate buffers, which startTagText puts in order later.
void ElementAttributes::start(std::uint64_t position, std::uint64_t number,
                              AttributeNotes& notes) {
  id_.clear();
  classes_.clear();
  data_.clear();
  extra_.clear();
  title_.clear();
  // Comes after the clearing, so an element without a row does not carry the attributes of the one
  // before it.
  if (position >= table_.rowCount()) {
    if (notes.recordsWithoutRow++ == 0) notes.firstRecordWithoutRow = number;
    return;
  }
  if (fields_.id) {
    value_.assign(fields_.idPrefix);
    if (table_.appendValue(value_, position, *fields_.id)) {
      // The id is left out but the rest of the record's attributes are still written.
      if (const std::optional<std::uint64_t> owner = repeats_.ownerOf(position)) {
        const bool elsewhere = *owner == RepeatedIds::kElsewhere;
        std::vector<std::uint64_t>& listed = elsewhere ? notes.takenIdRecords : notes.repeatedIdRecords;
        // The list stops growing at kListed; the count below does not, which is how lines() knows
        // that there were more.
        if (listed.size() < AttributeNotes::kListed) listed.push_back(number);
        ++(elsewhere ? notes.takenIds : notes.repeatedIds);
      } else {
        id_ += " id='";
        text::appendXmlEscaped(id_, value_);
        id_ += '\'';
      }
    }
  }
  for (const AttributeFields::Class& c : fields_.classes) {
    value_.clear();
    if (!table_.appendValue(value_, position, c.field)) continue;
    // The prefix is already a clean token, so only the value is cleaned: "zone-" and "A 1" give
    // "zone-a_1". A null value adds no token.
    token_.assign(c.prefix);
    appendClassToken(token_, value_);
    if (!classes_.empty()) classes_ += ' ';
    text::appendXmlEscaped(classes_, token_);
  }
  for (const AttributeFields::Data& d : fields_.data) {
    value_.clear();
    // A null value leaves the whole attribute out rather than writing an empty one.
    if (!table_.appendValue(value_, position, d.field)) continue;
    data_ += ' ';
    data_ += d.attribute;
    data_ += "='";
    text::appendXmlEscaped(data_, value_);
    data_ += '\'';
  }
  // An element of its own and not an attribute, so startTagText does not include it.
  if (fields_.title) {
    value_.clear();
    if (table_.appendValue(value_, position, *fields_.title)) {
      title_ += "<title>";
      text::appendXmlEscaped(title_, value_);
      title_ += "</title>";
    }
  }
}

// The token is escaped but not cleaned as field values are, so a blank in it would make it two
// classes.
void ElementAttributes::addClass(std::string_view token) {
  if (!classes_.empty()) classes_ += ' ';
  text::appendXmlEscaped(classes_, token);
}

// The name is written as it is given; it must be a valid attribute name that the element does not
// have yet, as XML forbids the same one twice.
void ElementAttributes::addAttribute(std::string_view name, std::string_view value) {
  extra_ += ' ';
  extra_ += name;
  extra_ += "='";
  text::appendXmlEscaped(extra_, value);
  extra_ += '\'';
}

// Each piece brings its own leading blank, so the text can directly follow the element's name, and
// it is empty if there is nothing to write. The next call overwrites the returned string.
const std::string& ElementAttributes::startTagText() {
  tag_.assign(id_);
  if (!classes_.empty()) {
    tag_ += " class='";
    tag_ += classes_;
    tag_ += '\'';
  }
  tag_ += data_;
  tag_ += extra_;
  return tag_;
}

}  // namespace quillmap
