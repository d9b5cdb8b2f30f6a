// A thematic map's styles, worked out once over the attribute table before
// any element is written: each record's class, its colours from the table,
// its circle radius, the drawing order of proportional circles, the
// stylesheet's rules and the legend. Looking up a record's style afterwards
// is a pure function of its position.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ParallelRanges.h"
#include "shapefile/AttributeTable.h"
#include "shapefile/RowSelection.h"
#include "theme/ClassRule.h"
#include "theme/Classification.h"
#include "theme/ElementTheme.h"
#include "theme/Legend.h"
#include "theme/Palette.h"

namespace quillmap {

// The thematic options as given on the command line.
struct ThemeOptions {
  std::string fillField;    // -fillfield: a colour per record
  std::string strokeField;  // -strokefield
  std::string fillBy;       // -fillby: classes from the field
  std::optional<double> classes;  // -classes
  std::optional<Breaks> breaks;    // -breaks: quantiles when not given
  std::optional<Palette> palette;  // -palette: the field kind's scheme when not given
  bool reverse = false;     // -reverse
  std::optional<double> radius;     // -radius
  std::string radiusField;  // -radiusfield
  std::optional<double> radiusMax;  // -radiusmax
  bool legend = false;      // -legend
  LegendPlace legendPlace = LegendPlace::Beside;  // where, with -legend=right|bottom|inside
  std::string legendTitle;  // -legendtitle: the field's name when empty
  std::optional<LegendNumberFormat> legendFormat;
  bool classesFromAll = false;
  std::string sortBy;        // -sortby: the drawing order by this field
  bool sortDescending = false;  // -sortby=FIELD:desc  // -classesfrom=all: classes of every record, not only those drawn  // -legendformat: numbers rounded alike when not given

  bool needsTable() const {
    return !fillField.empty() || !strokeField.empty() || !fillBy.empty() || !radiusField.empty() || !sortBy.empty();
  }
  bool wanted() const { return needsTable() || radius || legend; }
  // Throws Failure for options that cannot be met whatever the table holds
  // (a radius below 0, a class count out of range).
  void check() const;

  // The -palette and -breaks texts as classify uses them: "YlOrRd" or
  // "#hex,#hex,…"; quantile, equal, natural or "10,20,50". Throws Failure
  // for a value that no table could meet.
  static Palette readPalette(std::string_view text);
  static Breaks readBreaks(std::string_view text);
};

class ThematicStyle {
 public:
  // Checks the options against the table (null when there is none) and
  // classifies. Throws Failure for an option that cannot be met (an unknown
  // field, too many distinct values); the warnings found before it are in
  // `warnings`. `shapeType` is the main file's; lines take no fill.
  // `keepEmptyCircles`: an attribute option asks for one element per
  // record. The passes over the table run on up to `threads` threads; the
  // style is the same for any number. Rows that `selection` leaves out are
  // not classified, sized or counted.
  static ThematicStyle prepare(const ThemeOptions& options, const AttributeTable* table,
                               std::int32_t shapeType, bool keepEmptyCircles,
                               std::vector<std::string>& warnings, unsigned threads = 1,
                               const RowSelection* selection = nullptr);

  // The additions to the element of the record at `position` (0 for the
  // first record in the file).
  ElementTheme forRecord(std::uint64_t position) const;
  // Asks for what forRecord reads for `position`, for a caller that knows
  // the positions some records ahead of drawing them out of order.
  void prefetch(std::uint64_t position) const;

  // The record positions in drawing order, or none for file order:
  // by -sortby's field, or proportional circles largest first.
  const std::vector<std::uint32_t>* drawingOrder() const {
    return drawOrder_.empty() ? nullptr : &drawOrder_;
  }

  // The colour of each class, then that of records without a value: the
  // stylesheet's rules.
  std::vector<ClassRule> classRules() const;
  // Empty when no legend was asked for or there is nothing to show.
  const LegendContent& legend() const { return legend_; }

 private:
  struct ColorColumn {
    std::vector<std::uint32_t> start;  // per row; the pool text up to the next start
    std::string pool;
    std::string_view at(std::uint64_t row) const;
  };

  ThematicStyle() = default;
  bool kept(std::uint64_t row) const { return selection_ == nullptr || selection_->keeps(row); }
  void classify(const ThemeOptions& options, const AttributeTable& table, std::size_t field,
                std::vector<std::string>& warnings);
  // Classes of a number field into at most `asked` (unless the breaks are
  // given); returns their count and the labels of the classes.
  int classifyNumbers(const ThemeOptions& options, const AttributeTable& table, std::size_t field, int asked,
                      std::vector<std::string>& labels, std::vector<std::string>& warnings);
  void sizeCircles(const ThemeOptions& options, const AttributeTable& table, std::size_t field,
                   std::vector<std::string>& warnings);

  std::vector<std::int16_t> classOfRow_;  // a class, or kNoData
  std::vector<std::string> tokens_;       // per class
  std::vector<std::string> colors_;       // per class
  bool anyNoData_ = false;
  ColorColumn fillColors_;
  ColorColumn strokeColors_;
  platform::FilledVector<double> radii_;  // per row, when sized from a field
  double defaultRadius_ = -1;
  bool keepEmpty_ = false;
  std::vector<std::uint32_t> drawOrder_;
  LegendContent legend_;
  unsigned threads_ = 1;
  const RowSelection* selection_ = nullptr;  // while prepared
};

}  // namespace quillmap
