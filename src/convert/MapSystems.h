// The coordinate systems of a map's layers, and what PROJ does to bring
// them together: a layer in another system than the one the zoom box and
// the projection work in is reprojected there. Without PROJ in the map
// (one layer, or layers in one system, drawn in built-in projections or
// as given) nothing here touches a coordinate.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/Conversion.h"
#include "convert/ConversionRequest.h"
#include "diag/WarningSink.h"
#include "geometry/MapGeometry.h"

namespace quillmap {

struct MapSystems {
  // Of each layer: into the working system, by PROJ; null for none.
  std::vector<std::shared_ptr<const Reprojection>> reprojections;
  // Layers whose coordinates become degrees this way: the built-in
  // projections' check of the .prj passes them.
  std::vector<bool> toDegrees;
  // The working system as PROJ has it, when PROJ is in the map.
  std::optional<CoordinateReference> working;
  // The zoom box in the working system; none without one.
  std::optional<Box> clip;

  bool usesProj() const { return working.has_value(); }
  // `map` with layer k's reprojection.
  MapSettings forLayer(const MapSettings& map, std::size_t k) const;
};

// Reads the systems the request and the layers' files give. `tell(k)`
// is where layer k's warnings go, `naming(k, step)` runs a step whose
// Failure names layer k. Throws Failure for a layer of unknown system
// beside known ones, a system PROJ cannot read, or, in a build without
// PROJ, anything that needs it.
MapSystems resolveMapSystems(const ConversionInputs& inputs, const ConversionRequest& request,
                             const std::function<WarningSink&(std::size_t)>& tell,
                             const std::function<void(std::size_t, const std::function<void()>&)>& naming);

// The bounds of `box`'s outline, densely sampled, taken through
// `reprojection`: the box of a layer's records in the working system.
// Box::none() when no point of it can be placed.
Box reprojectedBox(const Box& box, const Reprojection& reprojection);

}  // namespace quillmap
