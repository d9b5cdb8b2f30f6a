/*
 * Gathers label candidates and circles while layers are drawn, then places the labels over the
 * whole document. The constructor resolves the label fields of each labelled layer into a walk,
 * collectors read that walk and fill a LabelLayer, and appendLabels joins a later run to an
 * earlier one. Placement comes last because it takes all layers together. When no layer asks for
 * labels nothing is active and the result is empty; when one does, point layers take part with
 * their circles even without labels of their own.
 */
#include "convert/LabelCollection.h"

#include <cmath>
#include <memory>
#include <optional>

#include "diag/Failure.h"
#include "shapefile/ShapeLayout.h"
#include "svg/LabelMarkup.h"
#include "svg/RecordPlacer.h"
#include "text/Ascii.h"
#include "text/FontWidths.h"

namespace quillmap {

namespace {

using text::quoted;

// Turns a field name into the column index used to read values. A field that is present but of an
// unread type gets its own message ahead of the missing-field one.
std::size_t labelField(const AttributeTable& table, const char* option, const std::string& name, bool number) {
  const FieldLookup found = table.readableField(name);
  if (found.unread != nullptr) {
    throw Failure("-" + std::string(option) + ": field \"" + found.unread->name + "\" is of a type that is not read; the fields of types C, N, F, D and L can be used: " + table.fieldList());
  }
  if (!found.field) {
    throw Failure("-" + std::string(option) + ": the table has no field \"" + name + "\"; its fields are " +
                  table.fieldList());
  }
  if (number && table.fields()[*found.field].type != FieldType::Number) {
    throw Failure("-" + std::string(option) + ": field \"" + table.fields()[*found.field].name +
                  "\" is not a number field (N or F)");
  }
  return *found.field;
}

}  // namespace

// Circles go in before the label field is looked at, so a point layer without labels still
// contributes them. After that a record yields at most one candidate; blank text and a path
// without a spot are counted instead.
void LabelCollector::add(const ShapeRecord& record, const RecordGeometry& geometry, LabelLayer& out) {
  if (geometry.shape == RecordGeometry::Shape::None) {
    if (geometry.outcome == RenderOutcome::TooSmall && walk_.textField) ++out.tooSmall;
    return;
  }
  const ThematicStyle* theme = walk_.source->theme;
  const double themed = theme ? theme->forRecord(record.number - 1).radius : -1;
  // Without a theme, or with a negative radius from it, the circle has radius 1.
  const double radius = themed < 0 ? 1 : themed;
  const double steps = walk_.grid->stepsPerPixel();
  // Grid steps become pixels: at 4 steps per pixel, 10 becomes 2.5.
  auto pixel = [steps](PixelPoint p) { return Point{p.x / steps, p.y / steps}; };
  if (geometry.shape == RecordGeometry::Shape::Circle) {
    out.circles.push_back({pixel(geometry.centre), radius});
  } else if (geometry.shape == RecordGeometry::Shape::Circles) {
    for (PixelPoint p : geometry.centres) out.circles.push_back({pixel(p), radius});
    // The label's centre is read from centres.front() further down, which needs at least one
    // centre.
    if (geometry.centres.empty()) return;
  }
  if (!walk_.textField) return;
  // The buffer is a member shared by successive records and appendValue adds to it, so the last
  // record's text must go first.
  text_.clear();
  const std::uint64_t row = record.number - 1;
  if (!walk_.table->appendValue(text_, row, *walk_.textField) || text::trimBlanks(text_, " \t\r\n").empty()) {
    ++out.noText;
    return;
  }
  const LabelOptions& options = walk_.source->request->labels;
  const text::FontWidths& font = text::kDejaVuSans;
  // Ascent and descent are in font units: 1500 at 2000 units per em is 7.5 for size 10.
  const TextExtent extent{font.measure(text_) * options.size, options.size * font.ascent / font.unitsPerEm,
                          options.size * font.descent / font.unitsPerEm};
  LabelCandidate candidate;
  candidate.record = record.number;
  if (walk_.priorityField) {
    const std::optional<double> value = walk_.table->number(row, *walk_.priorityField);
    // A missing or NaN priority leaves the candidate's default; NaN has no order against other
    // numbers.
    if (value && !std::isnan(*value)) candidate.priority = *value;
  }
  // Spots of all candidates share one list; a candidate owns the run from firstSpot, and its count
  // is taken from the list's growth below.
  candidate.firstSpot = static_cast<std::uint32_t>(out.spots.size());
  if (geometry.shape == RecordGeometry::Shape::Path) {
    pixelParts(geometry);
    if (geometry.closed) {
      largest_.clear();
      largestPart(parts_, largest_, candidate.size);
      if (const std::optional<LabelSpot> spot = polygonSpot(largest_, extent, options.overflow)) {
        out.spots.push_back(*spot);
      }
    } else {
      // partCount() stands for no part chosen. Only a strictly greater length replaces the choice,
      // so the first of equally long parts wins and a NaN length is passed over.
      std::size_t longest = parts_.partCount();
      for (std::size_t i = 0; i < parts_.partCount(); ++i) {
        const double length = lineLength(parts_.part(i));
        if (length > candidate.size) {
          candidate.size = length;
          longest = i;
        }
      }
      if (longest < parts_.partCount()) {
        if (const std::optional<LabelSpot> spot = lineSpot(parts_.part(longest), extent)) out.spots.push_back(*spot);
      }
    }
    if (!std::isfinite(candidate.size)) candidate.size = 0;
    candidate.spotCount = static_cast<std::uint32_t>(out.spots.size()) - candidate.firstSpot;
    // No spot was pushed, so returning here leaves no entry in the list without an owner.
    if (candidate.spotCount == 0) {
      ++out.tooSmall;
      return;
    }
  } else {
    // A multipoint is labelled at its first circle on the map.
    candidate.centre = geometry.shape == RecordGeometry::Shape::Circle ? out.circles.back().centre
                                                                         : pixel(geometry.centres.front());
    candidate.radius = radius;
    candidate.extent = extent;
  }
  candidate.text = text_;
  out.candidates.push_back(std::move(candidate));
}

// The path's parts in document pixels, unrounded.
void LabelCollector::pixelParts(const RecordGeometry& geometry) {
  parts_.clear();
  const ViewTransform& view = *walk_.view;
  // Applies the view without rounding to the grid: with origin 100, scale 2 and offset 5, x = 120
  // becomes 15.
  auto add = [&](double x, double y) {
    parts_.add({(x - view.originX) / view.scaleX + view.offsetX, (y - view.originY) / view.scaleY + view.offsetY});
  };
  if (geometry.parts) {
    for (std::size_t i = 0; i < geometry.parts->partCount(); ++i) {
      parts_.beginPart();
      for (Point p : geometry.parts->part(i)) add(p.x, p.y);
      parts_.endPart();
    }
  } else if (geometry.poly) {
    for (std::int32_t i = 0; i < geometry.poly->partCount(); ++i) {
      const PolyRecord::Points part = geometry.poly->part(i);
      parts_.beginPart();
      const std::uint8_t* p = part.first;
      // A point is 16 bytes in the record, x then y as doubles.
      for (std::int32_t k = 0; k < part.count; ++k, p += 16) add(loadDouble(p), loadDouble(p + 8));
      parts_.endPart();
    }
  }
}

// The offset must be taken before the spots are joined: with 3 spots already in `to`, a later
// firstSpot of 1 becomes 4. The swap needs no shift, because add pushes a spot only together with
// its candidate, so no candidates means no spots. `later` ends empty and can be filled again.
void appendLabels(LabelLayer& to, LabelLayer& later) {
  const auto offset = static_cast<std::uint32_t>(to.spots.size());
  if (to.candidates.empty()) {
    std::swap(to.candidates, later.candidates);
  } else {
    for (LabelCandidate& candidate : later.candidates) {
      candidate.firstSpot += offset;
      to.candidates.push_back(std::move(candidate));
    }
  }
  to.spots.insert(to.spots.end(), later.spots.begin(), later.spots.end());
  to.circles.insert(to.circles.end(), later.circles.begin(), later.circles.end());
  to.noText += later.noText;
  to.tooSmall += later.tooSmall;
  later.candidates.clear();
  later.spots.clear();
  later.circles.clear();
  later.noText = 0;
  later.tooSmall = 0;
}

// Walks point into sources_ and own_, which get their full size here and must not be resized
// afterwards. The view and the grid are held by address and must outlive the collection.
MapLabelCollection::MapLabelCollection(const std::vector<LabelSource>& sources, const ViewTransform& view,
                                       const PixelGrid& grid)
    : sources_(sources), own_(sources.size()), walks_(sources.size()), active_(sources.size(), 0),
      layers_(sources.size()) {
  bool any = false;
  for (const LabelSource& source : sources_) any = any || source.request->labels.wanted();
  if (!any) return;
  for (std::size_t k = 0; k < sources_.size(); ++k) {
    const LabelSource& source = sources_[k];
    const LabelOptions& options = source.request->labels;
    const ShapeKind kind = shapeKind(fileShapeType(source.inputs->mainFile));
    const bool points = kind == ShapeKind::Point || kind == ShapeKind::MultiPoint;
    if (!options.wanted() && !points) continue;
    LabelWalk& walk = walks_[k];
    walk = {&view, &grid, &source, source.table, std::nullopt, std::nullopt};
    if (options.wanted()) {
      const std::string& dbf = source.request->input.dbfPath;
      try {
        if (walk.table == nullptr) {
          if (source.inputs->table.empty()) throw Failure("no table to read -labelfield from");
          std::vector<std::string> warnings;
          std::optional<std::string_view> encoding;
          if (source.request->attributes.encoding) encoding = *source.request->attributes.encoding;
          try {
            own_[k] = readDecodedTable(source.inputs->table, encoding, source.inputs->tableCodePage, warnings, source.join);
          } catch (const Failure&) {
            // What was noticed before the failure is still told, since the throw skips the loop
            // below.
            for (const std::string& line : warnings) source.warnings->warn(WarningKind::Table, quoted(dbf) + ": " + line);
            throw;
          }
          for (const std::string& line : warnings) source.warnings->warn(WarningKind::Table, quoted(dbf) + ": " + line);
          walk.table = &*own_[k];
        }
        walk.textField = labelField(*walk.table, "labelfield", options.field, false);
        if (!options.priorityField.empty()) {
          walk.priorityField = labelField(*walk.table, "labelpriority", options.priorityField, true);
        }
      } catch (const Failure& failure) {
        throw Failure(source.request->context() + quoted(dbf) + ": " + failure.what());
      }
    }
    active_[k] = 1;
  }
}

MapLabels MapLabelCollection::place(double width, double height) const {
  MapLabels labels;
  bool any = false;
  for (const LabelSource& source : sources_) any = any || source.request->labels.wanted();
  if (!any) return labels;
  std::vector<LabelGroup> groups(sources_.size());
  for (std::size_t k = 0; k < sources_.size(); ++k) {
    // Layers without a label field keep an empty group, so that group k still belongs to layer k.
    if (walks_[k].textField) groups[k] = {sources_[k].request->name, &sources_[k].request->labels, &layers_[k]};
  }
  std::vector<std::uint64_t> collided;
  const std::vector<PlacedLabel> placed = placeLabels(layers_, width, height, collided);
  labels.markup = labelMarkup(groups, placed);
  labels.layers.resize(sources_.size());
  for (std::size_t k = 0; k < sources_.size(); ++k) {
    labels.layers[k].noText = layers_[k].noText;
    labels.layers[k].tooSmall = layers_[k].tooSmall;
    labels.layers[k].collided = collided[k];
    labels.layers[k].asked = walks_[k].textField.has_value();
  }
  for (const PlacedLabel& label : placed) ++labels.layers[label.layer].placed;
  return labels;
}

}  // namespace quillmap
