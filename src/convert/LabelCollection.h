// The labels of a map: each labelled layer's records give their label spots,
// and every point layer its circles, as the drawing places them (on the
// layer's threads, merged in record order); once every layer is drawn, the
// labels are placed over the whole document and written as its label
// groups.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/Conversion.h"
#include "convert/ConversionRequest.h"
#include "convert/ConversionStats.h"
#include "diag/WarningSink.h"
#include "geometry/PixelGrid.h"
#include "geometry/ViewTransform.h"
#include "label/LabelPlacement.h"
#include "shapefile/AttributeTable.h"
#include "svg/RecordPlacer.h"
#include "theme/ThematicStyle.h"

namespace quillmap {

// What one layer brings to the labels.
struct LabelSource {
  const LayerInputs* inputs = nullptr;
  const LayerRequest* request = nullptr;
  const ThematicStyle* theme = nullptr;
  // A reading of the layer's table the conversion already has; null to
  // read one here.
  const AttributeTable* table = nullptr;
  const TableJoin* join = nullptr;
  WarningSink* warnings = nullptr;
};

// What a layer's collectors read: the view, the table and its fields.
struct LabelWalk {
  const ViewTransform* view = nullptr;
  const PixelGrid* grid = nullptr;
  const LabelSource* source = nullptr;
  const AttributeTable* table = nullptr;
  std::optional<std::size_t> textField;  // none: the layer's circles only
  std::optional<std::size_t> priorityField;
};

// One worker's: adds a drawn record's label candidate and circles.
class LabelCollector {
 public:
  explicit LabelCollector(const LabelWalk& walk) : walk_(walk) {}
  void add(const ShapeRecord& record, const RecordGeometry& geometry, LabelLayer& out);

 private:
  void pixelParts(const RecordGeometry& geometry);

  const LabelWalk& walk_;
  std::string text_;
  PartList parts_;
  PartList largest_;
};

// Appends a later run of records' labels.
void appendLabels(LabelLayer& to, LabelLayer& later);

// The label groups of the document and each layer's counts.
struct MapLabels {
  std::string markup;
  struct Counts {
    std::uint64_t placed = 0;
    std::uint64_t noText = 0;
    std::uint64_t tooSmall = 0;
    std::uint64_t collided = 0;
    bool asked = false;  // the layer has -labelfield
  };
  std::vector<Counts> layers;

  // Adds layer k's counts to `stats`, for a layer that has labels.
  void countInto(std::size_t k, ConversionStats& stats) const {
    if (k >= layers.size() || !layers[k].asked) return;
    stats.labelsPlaced += layers[k].placed;
    stats.labelsNoText += layers[k].noText;
    stats.labelsTooSmall += layers[k].tooSmall;
    stats.labelsCollided += layers[k].collided;
  }
};

class MapLabelCollection {
 public:
  // Reads the label fields of every layer; throws Failure when one cannot
  // be read. Nothing is collected when no layer asks for labels.
  MapLabelCollection(const std::vector<LabelSource>& sources, const ViewTransform& view, const PixelGrid& grid);

  // What layer k's drawing collects with, and into; null when it brings
  // nothing to the labels.
  const LabelWalk* walk(std::size_t k) const { return active_[k] ? &walks_[k] : nullptr; }
  LabelLayer* collected(std::size_t k) { return active_[k] ? &layers_[k] : nullptr; }

  // Places what was collected in a document of `width` by `height`.
  MapLabels place(double width, double height) const;

 private:
  std::vector<LabelSource> sources_;
  std::vector<std::optional<AttributeTable>> own_;
  std::vector<LabelWalk> walks_;
  std::vector<char> active_;
  std::vector<LabelLayer> layers_;
};

}  // namespace quillmap
