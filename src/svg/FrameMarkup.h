// The frame of a world map as markup, under the first layer: the sphere's
// filled and stroked outline, then the graticule's lines in one group.
#pragma once

#include <string>

#include "geometry/Clip.h"
#include "geometry/PixelGrid.h"
#include "geometry/ViewTransform.h"
#include "svg/BlockWriter.h"

namespace quillmap {

// The sphere outline's stroke width, for the margin it needs.
inline constexpr double kSphereStrokeWidth = 1;

// `color` is written as given, escaped. Nothing for no rings.
void writeSphere(BlockWriter& writer, const ViewTransform& view, const PixelGrid& grid, const PartList& rings,
                 const std::string& color);
// A group of class graticule, with its lines in one path.
void writeGraticule(BlockWriter& writer, const ViewTransform& view, const PixelGrid& grid, const PartList& lines);

}  // namespace quillmap
