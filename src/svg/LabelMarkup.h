// The markup of placed labels: one group for each labelled layer, above
// every layer, each label one <text> element with its text escaped.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "label/LabelOptions.h"
#include "label/LabelPlacement.h"

namespace quillmap {

// The families a label asks for when -labelfont gives none: the font whose
// widths the program measures with first, then near ones.
inline constexpr std::string_view kDefaultLabelFonts = "DejaVu Sans, Bitstream Vera Sans, Verdana, sans-serif";

// One labelled layer's group as the document names and dresses it.
struct LabelGroup {
  std::string_view name;  // the layer's name; empty for the one unnamed layer
  const LabelOptions* options = nullptr;
  const LabelLayer* layer = nullptr;
};

// The groups, in layer order, each with its labels in placement order;
// nothing when no label is placed and none is asked for. `groups[k]` is
// layer k's, with a null layer for one without labels.
std::string labelMarkup(std::span<const LabelGroup> groups, std::span<const PlacedLabel> placed);

}  // namespace quillmap
