/*
 * Works out a map's thematic styling in one pass of preparation, then answers lookups by record
 * position. prepare checks the options, reads colour fields into pooled text, classifies the fill
 * field, sizes circles and settles the drawing order, each step filling arrays indexed by table
 * row. The order of steps matters: the circles' legend depends on whether classification already
 * set a title, and a requested sort replaces the circles' order. Options that cannot be met throw
 * Failure, while those that do not suit the shape type are left aside with a warning. forRecord,
 * prefetch and classRules then only read what was stored.
 */
#include "theme/ThematicStyle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/RadixSort.h"
#include "diag/Failure.h"
#include "platform/ParallelRanges.h"
#include "shapefile/ShapeLayout.h"
#include "text/CssColor.h"
#include "theme/Palette.h"
#include "theme/SortOrder.h"
#include "theme/SymbolSize.h"

namespace quillmap {
namespace {

// Negative, so it cannot collide with a class index, which starts at 0.
constexpr std::int16_t kNoData = -2;
// Caps the record numbers a warning spells out, however many records it counts.
constexpr std::size_t kListedRecords = 5;

// "records 3, 7, 12 and 4 more"
std::string recordList(const std::vector<std::uint64_t>& first, std::uint64_t count) {
  std::string text = count == 1 ? "record " : "records ";
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(first[i]);
  }
  // `count` may exceed the listed numbers: with five listed and a count of 7, the text ends in
  // "and 2 more".
  if (count > first.size()) text += " and " + std::to_string(count - first.size()) + " more";
  return text;
}

// Counts records for one summed warning.
struct Tally {
  std::uint64_t count = 0;
  std::vector<std::uint64_t> first;
  void add(std::uint64_t position) {
    // Positions count from 0, but messages number records from 1, so position 0 is listed as
    // record 1.
    if (first.size() < kListedRecords) first.push_back(position + 1);
    ++count;
  }
};

// A number field's finite value for each row, NaN for none and for a row
// the filter leaves out; read in ranges on several threads, as numbers need
// no code-page converter.
platform::FilledVector<double> readNumbers(const AttributeTable& table, std::size_t field, unsigned threads,
                                           const RowSelection* selection) {
  platform::FilledVector<double> values(static_cast<std::size_t>(table.rowCount()));
  // Ranges write separate slots, and both branches below store a value, so no slot depends on its
  // initial content and the threads need no lock.
  platform::forEachRange(threads, values.size(), platform::kRowsPerThread, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t row = begin; row < end; ++row) {
      if (selection && !selection->keeps(row)) {
        values[row] = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      std::optional<double> value = table.number(row, field);
      // An infinity becomes NaN as well, so that callers have a single test for a missing value
      // and no infinite value reaches the breaks or the radius scale.
      values[row] = value && std::isfinite(*value) ? *value : std::numeric_limits<double>::quiet_NaN();
    }
  });
  return values;
}

// Resolves a field name for one option, given without its dash, which is added to the messages. A
// field that exists but cannot be read is reported with its own reason, before the case of a name
// not found.
std::size_t findField(const AttributeTable& table, const char* option, const std::string& name) {
  const FieldLookup found = table.readableField(name);
  if (found.unread != nullptr) throw Failure(std::string("-") + option + ": " + table.unreadFieldReason(*found.unread));
  if (!found.field) throw Failure(std::string("-") + option + ": " + table.missingFieldReason(name));
  return *found.field;
}

// Decides whether -fillfield and -fillby apply: points count as filled because their circles are,
// and kinds not named here take no fill.
bool drawsFill(std::int32_t shapeType) {
  const ShapeKind kind = shapeKind(shapeType);
  return kind == ShapeKind::Point || kind == ShapeKind::MultiPoint || kind == ShapeKind::Polygon;
}

bool drawsCircles(std::int32_t shapeType) {
  const ShapeKind kind = shapeKind(shapeType);
  return kind == ShapeKind::Point || kind == ShapeKind::MultiPoint;
}

std::string paletteNames() {
  std::string names;
  for (const PaletteScheme& scheme : allPalettes()) {
    if (!names.empty()) names += ", ";
    names += scheme.name;
  }
  return names;
}

}  // namespace

void ThemeOptions::check() const {
  // The conditions are written as a negated "in range" test because comparisons with NaN are
  // false: NaN thus fails the test and is refused, where a plain `< 0` would let it through.
  if (radius && !(*radius >= 0 && std::isfinite(*radius))) {
    throw Failure("-radius must be a number of pixels, 0 or more");
  }
  if (radiusMax && !(*radiusMax > 0 && std::isfinite(*radiusMax))) {
    throw Failure("-radiusmax must be a number of pixels above 0");
  }
  // The floor comparison refuses fractions such as 5.5, so the later casts of this double to int
  // are exact and within the class limits.
  if (classes && !(*classes >= kMinClasses && *classes <= kMaxClasses && *classes == std::floor(*classes))) {
    throw Failure("-classes must be a whole number from " + std::to_string(kMinClasses) + " to " +
                  std::to_string(kMaxClasses));
  }
}

Palette ThemeOptions::readPalette(std::string_view text) {
  // Any of these three characters marks a list of colours. A lone colour word such as "red" has
  // none of them and is therefore looked up as a scheme name.
  if (text.find_first_of("#(,") != std::string_view::npos) {
    try {
      return Palette(parseColorList(text));
    } catch (const Failure& failure) {
      throw Failure(std::string("-palette: ") + failure.what());
    }
  }
  if (const PaletteScheme* scheme = findPalette(text)) return Palette(scheme);
  throw Failure("-palette=" + std::string(text) + ": no such palette; the ColorBrewer schemes are " +
                paletteNames() + ", or give colours by hand (-palette=#ffffb2,#fd8d3c,#bd0026)");
}

// The method names match only in lower case and in full; other text is parsed as a list of
// thresholds, whose failure message then also offers the three names.
Breaks ThemeOptions::readBreaks(std::string_view text) {
  if (text == "quantile") return BreakMethod::Quantile;
  if (text == "equal") return BreakMethod::EqualInterval;
  if (text == "natural") return BreakMethod::Natural;
  try {
    return Breaks(parseBreakList(text));
  } catch (const Failure& failure) {
    throw Failure("-breaks=" + std::string(text) + ": " + failure.what() + " (or quantile, equal, natural)");
  }
}

std::string_view ThematicStyle::ColorColumn::at(std::uint64_t row) const {
  // `start` holds one entry more than there are rows. The test covers a row past the table and
  // also a column never read, whose `start` is empty; both give an empty view.
  if (row + 1 >= start.size()) return {};
  const std::size_t begin = start[static_cast<std::size_t>(row)];
  // With starts 0, 7, 7 the first row owns bytes 0 to 6 and the second, having no colour, gets an
  // empty view.
  const std::size_t end = start[static_cast<std::size_t>(row) + 1];
  return std::string_view(pool).substr(begin, end - begin);
}

ThematicStyle ThematicStyle::prepare(const ThemeOptions& options, const AttributeTable* table,
                                     std::int32_t shapeType, bool keepEmptyCircles,
                                     std::vector<std::string>& warnings, unsigned threads,
                                     const RowSelection* selection) {
  ThematicStyle style;
  style.selection_ = selection;
  // A thread count of 0 is taken as 1.
  style.threads_ = std::max(threads, 1u);
  style.keepEmpty_ = keepEmptyCircles;
  // Must come before classify, which casts the class count to int without checking it again.
  options.check();
  if (options.radius) style.defaultRadius_ = *options.radius;
  // The steps below dereference `table` unchecked whenever one of their fields is named, and
  // needsTable covers those fields. A fixed -radius alone passes without a table.
  if (options.needsTable() && table == nullptr) {
    throw Failure("the thematic options need the attribute table (.dbf), which is missing");
  }
  const bool fills = drawsFill(shapeType);
  auto readColors = [&](const char* option, const std::string& name, ColorColumn& column) {
    const std::size_t field = findField(*table, option, name);
    Tally bad;
    std::string value;
    column.start.push_back(0);
    for (std::uint64_t row = 0; row < table->rowCount(); ++row) {
      value.clear();
      if (table->appendValue(value, row, field)) {
        if (std::optional<std::string_view> color = text::cssColorValue(value)) {
          column.pool += *color;
        } else {
          bad.add(row);
        }
      }
      // Pushed for each row, also when the value is null or not a colour, so that row numbers and
      // entries in `start` stay aligned.
      column.start.push_back(static_cast<std::uint32_t>(column.pool.size()));
    }
    if (bad.count > 0) {
      warnings.push_back(std::string("-") + option + "=" + name + ": " + std::to_string(bad.count) +
                         (bad.count == 1 ? " value is" : " values are") + " not a colour (" +
                         recordList(bad.first, bad.count) + "); those elements keep the group's colour");
    }
  };
  if (!options.fillField.empty()) {
    if (!fills) {
      warnings.push_back("-fillfield: lines are not filled; the option is left aside");
    } else {
      readColors("fillfield", options.fillField, style.fillColors_);
    }
  }
  if (!options.strokeField.empty()) readColors("strokefield", options.strokeField, style.strokeColors_);
  if (!options.fillBy.empty()) {
    if (!fills) {
      warnings.push_back("-fillby: lines are not filled; the option is left aside");
    } else {
      const std::size_t field = findField(*table, "fillby", options.fillBy);
      if (std::optional<std::string> note = table->unheldNumbersNote(field, threads)) warnings.push_back(std::move(*note));
      style.classify(options, *table, field, warnings);
    }
  }
  if (!options.radiusField.empty()) {
    if (!drawsCircles(shapeType)) {
      warnings.push_back("-radiusfield: the file has no points; the option is left aside");
    } else {
      const std::size_t field = findField(*table, "radiusfield", options.radiusField);
      // Unlike -fillby, which can make categories of text, a radius has no meaning for other field
      // types, so this is an error and not a warning.
      if (table->fields()[field].type != FieldType::Number) {
        throw Failure("-radiusfield=" + options.radiusField + ": not a number field");
      }
      if (std::optional<std::string> note = table->unheldNumbersNote(field, threads)) warnings.push_back(std::move(*note));
      style.sizeCircles(options, *table, field, warnings);
    }
  }
  // The order asked for wins over the circles' own.
  if (!options.sortBy.empty()) {
    // Comes after sizeCircles, which also sets drawOrder_; run earlier, this order would be
    // overwritten.
    const std::size_t field = findField(*table, "sortby", options.sortBy);
    style.drawOrder_ = fieldOrder(*table, field, options.sortDescending);
  }
  if (!options.legend) style.legend_ = {};
  // The selection belongs to the caller and is needed only while preparing; clearing the pointer
  // keeps the returned style from referring to it.
  style.selection_ = nullptr;
  return style;
}

void ThematicStyle::classify(const ThemeOptions& options, const AttributeTable& table, std::size_t field,
                             std::vector<std::string>& warnings) {
  const bool numbers = table.fields()[field].type == FieldType::Number;
  // Rows start as kNoData, so null values and rows outside the selection need no write of their
  // own. classifyNumbers relies on this array being sized already.
  classOfRow_.assign(static_cast<std::size_t>(table.rowCount()), kNoData);
  const Palette palette =
      options.palette.value_or(&defaultPalette(numbers ? PaletteKind::Sequential : PaletteKind::Qualitative));
  // Points into the local `palette`, and is null when the palette is a named scheme.
  const std::vector<std::string>* handColors = std::get_if<std::vector<std::string>>(&palette);

  std::vector<std::string> labels;
  int classCount = 0;
  if (numbers) {
    int asked = 5;
    if (options.classes) {
      asked = static_cast<int>(*options.classes);
    } else if (handColors) {
      // Without -classes, a list of colours sets the class count: as many classes as colours, kept
      // within the allowed limits.
      asked = std::clamp(static_cast<int>(handColors->size()), kMinClasses, kMaxClasses);
    }
    classCount = classifyNumbers(options, table, field, asked, labels, warnings);
  } else {
    if (options.classes || options.breaks) {
      warnings.push_back("-classes and -breaks are left aside: -fillby=" + options.fillBy +
                         " is not a number field, so each value is a class");
    }
    CategoryClasses categories;
    std::string value;
    for (std::uint64_t row = 0; row < table.rowCount(); ++row) {
      value.clear();
      // The selection is tested first, so a value found only in left-out rows creates no class and
      // takes no colour.
      if (kept(row) && table.appendValue(value, row, field)) {
        const int index = categories.add(value);
        // The index is stored in 16 bits; a larger one would wrap to a negative number and no
        // longer name a class.
        if (index > INT16_MAX) {
          throw Failure("-fillby=" + options.fillBy + ": more than 32767 distinct values");
        }
        classOfRow_[static_cast<std::size_t>(row)] = static_cast<std::int16_t>(index);
      }
    }
    classCount = categories.classCount();
    labels = categories.values();
  }
  for (std::size_t row = 0; row < classOfRow_.size() && !anyNoData_; ++row) {
    // A left-out row also holds kNoData, so kept() is needed here: without it a filter alone would
    // bring a "no data" rule and legend row. The loop stops at the first hit.
    anyNoData_ = classOfRow_[row] == kNoData && kept(row);
  }

  // Numbers in more classes than colours by hand take colours between
  // them; categories, and colours that cannot be mixed, repeat.
  if (handColors && numbers && static_cast<int>(handColors->size()) < classCount) {
    colors_ = interpolatedColors(*handColors, classCount);
  }
  if (handColors) {
    // Still empty when there were colours enough, when the field is not a number field, or when
    // mixing gave nothing.
    if (colors_.empty()) colors_ = *handColors;
    if (static_cast<int>(colors_.size()) < classCount) {
      warnings.push_back("-palette: " + std::to_string(colors_.size()) + " colours for " +
                         std::to_string(classCount) + " classes; the colours repeat");
    }
    for (std::size_t i = colors_.size(); i < static_cast<std::size_t>(classCount); ++i) {
      // Three colours for five classes: entry 3 takes colour 0 and entry 4 takes colour 1.
      colors_.push_back(colors_[i % handColors->size()]);
    }
    // Drops surplus colours from the end, so five colours for three classes leave the first three.
    colors_.resize(static_cast<std::size_t>(classCount));
  } else {
    const PaletteScheme& scheme = *std::get<const PaletteScheme*>(palette);
    colors_ = paletteColors(scheme, classCount);
    if (paletteRepeats(scheme, classCount)) {
      warnings.push_back("-fillby=" + options.fillBy + ": " + std::to_string(classCount) + " values for the " +
                         std::to_string(scheme.maxClasses()) + " colours of " + std::string(scheme.name) +
                         "; the colours repeat");
    }
  }
  // Done after the list is cut to the class count, so it reverses the colours in use: A to E for
  // three classes becomes C, B, A and not E, D, C.
  if (options.reverse) std::reverse(colors_.begin(), colors_.end());
  // Tokens follow class order and are not reversed; token i belongs with colour i in classRules
  // and with label i in the legend.
  for (int i = 0; i < classCount; ++i) tokens_.push_back(fillClassToken(i));

  if (options.legend) {
    legend_.title = options.legendTitle.empty() ? options.fillBy : options.legendTitle;
    // A legend no taller than a page: past kMaxLegendRows the classes left
    // are one row of text, without a swatch.
    std::size_t shown = labels.size();
    // Keeps one row for "and N more" and another for "no data" when there is one. If the limit
    // were 10, twelve classes and missing values would show 8 classes, "and 4 more" and "no data".
    const std::size_t room = kMaxLegendRows - (anyNoData_ ? 2 : 1);
    if (labels.size() + (anyNoData_ ? 1 : 0) > kMaxLegendRows) {
      shown = room;
      warnings.push_back("-legend: -fillby=" + options.fillBy + " has " + std::to_string(labels.size()) +
                         " classes; the legend shows the first " + std::to_string(shown) + " and a row for the " +
                         std::to_string(labels.size() - shown) + " more");
    }
    // Runs over the labels, not the tokens: thresholds given by hand make classes even when the
    // field has no values, but the labels are then empty and no class row appears.
    for (std::size_t i = 0; i < shown; ++i) legend_.swatches.push_back({tokens_[i], labels[i]});
    if (shown < labels.size()) legend_.swatches.push_back({"", "and " + std::to_string(labels.size() - shown) + " more"});
    if (anyNoData_) legend_.swatches.push_back({std::string(kNoDataToken), "no data"});
  }
}

int ThematicStyle::classifyNumbers(const ThemeOptions& options, const AttributeTable& table, std::size_t field,
                                   int asked, std::vector<std::string>& labels,
                                   std::vector<std::string>& warnings) {
  // Two arrays are needed: this one stays in row order to assign classes, while `values` drops the
  // NaNs and is sorted to find the breaks.
  const platform::FilledVector<double> rowValue = readNumbers(table, field, threads_, selection_);
  std::vector<double> values;
  values.reserve(rowValue.size());
  for (double value : rowValue) {
    if (!std::isnan(value)) values.push_back(value);
  }
  // Sorted once, for the breaks and the labels, -0 before 0.
  algo::parallelRadixSort(values, algo::orderedBits, threads_, algo::kSortedPerThread);
  NumberClasses classes;
  const Breaks breaks = options.breaks.value_or(BreakMethod::Quantile);
  if (const NumberClasses* given = std::get_if<NumberClasses>(&breaks)) {
    classes = *given;
    // A -classes that agrees with the given breaks passes without a warning.
    if (options.classes && static_cast<int>(*options.classes) != classes.classCount()) {
      warnings.push_back("-classes is left aside: -breaks gives " + std::to_string(classes.classCount()) +
                         " classes");
    }
  } else {
    classes = classesOfSorted(values, std::get<BreakMethod>(breaks), asked, threads_);
    // An empty column gets no such warning, since there are no values to blame for the shortfall.
    if (classes.classCount() < asked && !values.empty()) {
      warnings.push_back("-fillby=" + options.fillBy + ": " + std::to_string(classes.classCount()) +
                         (classes.classCount() == 1 ? " class" : " classes") + ", not " +
                         std::to_string(asked) + ": the values do not make more");
    }
  }
  platform::forEachRange(threads_, rowValue.size(), platform::kRowsPerThread, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t row = begin; row < end; ++row) {
      const double value = rowValue[row];
      // NaN rows are skipped and keep the kNoData that classify put there.
      if (!std::isnan(value)) classOfRow_[row] = static_cast<std::int16_t>(classes.classOf(value));
    }
  });
  const LegendNumberFormat* format = options.legendFormat ? &*options.legendFormat : nullptr;
  if (!values.empty()) {
    // Given thresholds are labelled from the thresholds themselves; computed classes are labelled
    // from the sorted values, hence the check for an empty list above.
    labels = std::holds_alternative<NumberClasses>(breaks) ? thresholdLabels(classes, format)
                                                           : rangeLabels(classes, values, format);
  }
  return classes.classCount();
}

void ThematicStyle::sizeCircles(const ThemeOptions& options, const AttributeTable& table, std::size_t field,
                                std::vector<std::string>& warnings) {
  const double maxRadius = options.radiusMax.value_or(kDefaultMaxRadius);
  platform::FilledVector<double> values = readNumbers(table, field, threads_, selection_);
  // Stays 0 when no row has a positive value: the scale then gives radius 0 throughout and
  // sampleValues returns no legend circles.
  double largest = 0;
  double smallest = INFINITY;
  Tally none;
  for (std::size_t row = 0; row < values.size(); ++row) {
    const double value = values[row];
    // A left-out row is NaN too, so it must be passed over here or the warning would count it as a
    // missing value.
    if (!kept(row)) continue;
    // Comparisons with NaN are false, so missing values fall into the else branch along with zero
    // and negative ones.
    if (value > 0) {
      largest = std::max(largest, value);
      smallest = std::min(smallest, value);
    } else {
      values[row] = std::nan("");
      none.add(row);
    }
  }
  // Area follows value: with a largest value of 400 and a maximum radius of 20, a value of 100
  // gets 20·√(100/400) = 10.
  const RadiusScale scale(largest, maxRadius);
  radii_.resize(values.size());
  platform::forEachRange(threads_, values.size(), platform::kRowsPerThread, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t row = begin; row < end; ++row) radii_[row] = scale.radius(values[row]);
  });
  if (none.count > 0) {
    warnings.push_back("-radiusfield=" + options.radiusField + ": " + std::to_string(none.count) +
                       (none.count == 1 ? " record has" : " records have") +
                       " a zero, negative or missing value (" + recordList(none.first, none.count) +
                       "); " + (none.count == 1 ? "it draws" : "they draw") + " no circle");
  }
  // Lists all rows, those without a circle last: values NaN, 4, 9 give the order 2, 1, 0.
  drawOrder_ = largestFirstOrder(values, threads_);
  if (options.legend) {
    // For a largest value of 100 and a smallest of 10 the samples are 100 and 20; the third, 5,
    // lies below the smallest and is dropped.
    for (double sample : sampleValues(largest, smallest)) {
      legend_.circles.push_back(
          {scale.radius(sample), options.legendFormat ? options.legendFormat->format(sample) : numberLabel(sample)});
    }
    // The title given is the legend's; the circles then keep their field's.
    if (legend_.title.empty()) {
      legend_.title = options.legendTitle.empty() ? options.radiusField : options.legendTitle;
    } else {
      legend_.circleTitle = options.radiusField;
    }
  }
}

ElementTheme ThematicStyle::forRecord(std::uint64_t position) const {
  ElementTheme theme;
  theme.radius = defaultRadius_;
  if (!classOfRow_.empty()) {
    // A record beyond the table's last row counts as having no data. When nothing was classified
    // the array is empty and the element gets no class at all.
    const std::int16_t index = position < classOfRow_.size() ? classOfRow_[static_cast<std::size_t>(position)] : kNoData;
    if (index == kNoData) {
      theme.classToken = kNoDataToken;
    } else if (index >= 0) {
      theme.classToken = tokens_[static_cast<std::size_t>(index)];
    }
  }
  theme.fill = fillColors_.at(position);
  theme.stroke = strokeColors_.at(position);
  // Radii from a field replace the fixed radius, also for a record past the table, which gets 0. A
  // circle of radius 0 is skipped unless each record must keep its element.
  if (!radii_.empty()) {
    theme.radius = position < radii_.size() ? radii_[static_cast<std::size_t>(position)] : 0;
    theme.skipCircle = theme.radius == 0 && !keepEmpty_;
  }
  return theme;
}

void ThematicStyle::prefetch(std::uint64_t position) const {
  // Taking the address loads nothing; the bounds tests keep the indexing valid for positions past
  // the table and for arrays that were never filled.
  if (position < radii_.size()) __builtin_prefetch(&radii_[static_cast<std::size_t>(position)]);
  if (position < classOfRow_.size()) __builtin_prefetch(&classOfRow_[static_cast<std::size_t>(position)]);
  if (position < fillColors_.start.size()) __builtin_prefetch(&fillColors_.start[static_cast<std::size_t>(position)]);
  if (position < strokeColors_.start.size()) __builtin_prefetch(&strokeColors_.start[static_cast<std::size_t>(position)]);
}

std::vector<ClassRule> ThematicStyle::classRules() const {
  std::vector<ClassRule> rules;
  for (std::size_t i = 0; i < tokens_.size(); ++i) rules.push_back({tokens_[i], colors_[i]});
  // Added only if some selected row lacks a class, so a map with complete data carries no unused
  // rule.
  if (anyNoData_) rules.push_back({std::string(kNoDataToken), std::string(kNoDataColor)});
  return rules;
}

}  // namespace quillmap
