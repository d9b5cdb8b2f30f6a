/*
 * Decides which layers must be reprojected and into what system, and brings the zoom box into that
 * system. resolveMapSystems takes one of three ways: into a system named for the map, into degrees
 * for the projections that need them, or into the first layer's system. It keeps one slot per
 * layer, where null means the coordinates pass unchanged, and forLayer puts a layer's slot into
 * its map settings. The slots are filled before the zoom box is handled, as the box goes through
 * the first layer's slot when that has one.
 */
#include "convert/MapSystems.h"

#include <algorithm>
#include <cmath>

#include "diag/Failure.h"
#include "geometry/CoordinateSystem.h"
#include "shapefile/ShapeLayout.h"
#include "text/Ascii.h"

namespace quillmap {

namespace {

using text::quoted;

// Points on each side of a box's outline for its reprojected bounds.

std::string_view textOf(Bytes bytes) {
  // The view points into the given bytes, which must outlive it. Trimming lets two .prj files that
  // differ only in a final line end compare as equal.
  return text::trimBlanks(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), " \t\r\n");
}

bool inDegrees(const Box& box) {
  return box.xMin >= -180 && box.xMax <= 180 && box.yMin >= -90 && box.yMax <= 90;
}

// Layer k's system: -srs, else its .prj, else degrees when its box lies
// within them; none when it is unknown. A .prj PROJ cannot read is told
// and leaves the system unknown.
std::optional<CoordinateReference> readLayerSystem(const ConversionInputs& inputs, const ConversionRequest& request,
                                                   std::size_t k, WarningSink& told) {
  const LayerInputs& in = inputs.layers[k];
  const LayerRequest& layer = request.layers[k];
  if (in.givenSystem) {
    try {
      return CoordinateReference::read(*in.givenSystem);
    } catch (const Failure& failure) {
      throw Failure("-srs=" + layer.srs + ": " + failure.what());
    }
  }
  if (in.coordinateSystem) {
    try {
      return CoordinateReference::read(textOf(*in.coordinateSystem));
    } catch (const Failure& failure) {
      told.warn(WarningKind::Option, quoted(layer.input.prjPath) + ": " + failure.what() +
                                         "; the coordinate system is taken as unknown");
      // The box is not asked after an unreadable .prj: degrees are guessed only for a layer that
      // has none.
      return std::nullopt;
    }
  }
  if (inDegrees(boundingBox(in.mainFile))) return CoordinateReference::degrees();
  return std::nullopt;
}

// For a layer readLayerSystem gave no system: the two texts match its two ways of finding none.
std::string unknownReason(const ConversionInputs& inputs, const ConversionRequest& request, std::size_t k) {
  const LayerInputs& in = inputs.layers[k];
  const std::string why = in.coordinateSystem ? quoted(request.layers[k].input.prjPath) + " is no system PROJ reads"
                                              : "it has no .prj and its box is not within -180 to 180, -90 to 90";
  return "its coordinate system is unknown: " + why;
}

}  // namespace

// The slot is copied even when null, replacing what map held. The system's code and text change
// only when there is a working system, and map's own clip stays.
MapSettings MapSystems::forLayer(const MapSettings& map, std::size_t k) const {
  MapSettings settings = map;
  settings.reprojection = reprojections[k];
  if (working) {
    settings.systemCode = working->code();
    settings.systemProj = working->projString();
  }
  return settings;
}

// The whole outline is taken, not the corners alone, because straight edges may bend on the way.
// Points that cannot be placed come out as NaN and are left out, so they do not spoil the bounds.
Box reprojectedBox(const Box& box, const Reprojection& reprojection) {
  std::vector<Point> outline = boxOutline(box);
  ReprojectionWorker worker(reprojection);
  worker.transform(outline);
  Box bounds = Box::none();
  for (Point p : outline) {
    if (!std::isnan(p.x)) bounds.extend(p);
  }
  return bounds;
}

MapSystems resolveMapSystems(const ConversionInputs& inputs, const ConversionRequest& request,
                             const std::function<WarningSink&(std::size_t)>& tell,
                             const std::function<void(std::size_t, const std::function<void()>&)>& naming) {
  const std::size_t n = request.layers.size();
  const ProjectionSpec& asked = request.map.projection;
  MapSystems systems;
  systems.reprojections.resize(n);
  systems.toDegrees.assign(n, false);
  const bool proj = projAvailable();
  // Done first, so that without PROJ no layer with -srs reaches the ways below.
  for (std::size_t k = 0; k < n; ++k) {
    if (request.layers[k].srs.empty() || proj) continue;
    naming(k, [&] {
      throw Failure(noProjReason("-srs=" + request.layers[k].srs +
                                 " is read by PROJ; it draws in the built-in projections and degrees only"));
    });
  }
  if (!asked.system.empty()) {
    // The map in a system PROJ has: every layer is taken there.
    if (!proj) {
      throw Failure(noProjReason("-proj=" + asked.system +
                                 " is drawn by PROJ; it draws in the built-in projections and degrees only"));
    }
    if (request.map.frame.wanted()) {
      throw Failure("-graticule and -sphere are drawn in the built-in projections, not in -proj=" + asked.system);
    }
    std::optional<CoordinateReference> target;
    try {
      target = CoordinateReference::read(inputs.mapSystem);
    } catch (const Failure& failure) {
      throw Failure("-proj=" + asked.system + ": " + failure.what());
    }
    systems.working = target;
    for (std::size_t k = 0; k < n; ++k) {
      naming(k, [&] {
        const std::optional<CoordinateReference> source = readLayerSystem(inputs, request, k, tell(k));
        if (!source) {
          throw Failure(unknownReason(inputs, request, k) + ", and -proj=" + asked.system +
                        " needs it: give it with -srs=");
        }
        if (!source->sameAs(*target)) systems.reprojections[k] =
            std::make_shared<Reprojection>(*source, target, true, boundingBox(inputs.layers[k].mainFile));
      });
    }
  } else if (request.map.needsDegrees()) {
    // The built-in projections take degrees: a projected layer is taken
    // to its own longitude and latitude; the others are judged as ever.
    for (std::size_t k = 0; k < n; ++k) {
      const LayerInputs& in = inputs.layers[k];
      // Only the head of the .prj is read here, without PROJ, so layers already in degrees work in
      // a build that lacks it. A layer with -srs goes on whatever its .prj says.
      const bool projected =
          !in.givenSystem && in.coordinateSystem &&
          readCoordinateSystemHead(textOf(*in.coordinateSystem)).kind == CoordinateSystemKind::Projected;
      if (!in.givenSystem && !projected) continue;
      naming(k, [&] {
        if (!proj) {
          const CoordinateSystemHead head = readCoordinateSystemHead(textOf(*in.coordinateSystem));
          throw Failure(noProjReason(quoted(request.layers[k].input.prjPath) + " says the data is projected (" +
                                     head.keyword + " \"" + head.name +
                                     "\"), and taking it to longitude and latitude needs PROJ"));
        }
        const std::optional<CoordinateReference> source = readLayerSystem(inputs, request, k, tell(k));
        if (!source) throw Failure(unknownReason(inputs, request, k) + "; give it with -srs=");
        // Set even for a geographic source, whose numbers are degrees already and need no slot.
        // working stays empty on this way, so forLayer leaves the system's code and text alone.
        systems.toDegrees[k] = true;
        if (!source->geographic()) systems.reprojections[k] = std::make_shared<Reprojection>(*source, std::nullopt, false);
      });
    }
  } else {
    // Drawn in the first layer's system: as ever when no -srs is given
    // and the layers' .prj files agree, or none has one and their boxes
    // are all in degrees or all not.
    auto said = [&](std::size_t k) -> std::string {
      const LayerInputs& in = inputs.layers[k];
      // The prefix keeps a .prj's text from being taken for one of the two words below.
      if (in.coordinateSystem) return "prj:" + std::string(textOf(*in.coordinateSystem));
      return inDegrees(boundingBox(in.mainFile)) ? "degrees" : "unknown";
    };
    bool agree = true;
    for (std::size_t k = 0; k < n; ++k) {
      // A single layer without -srs agrees with itself. One -srs is enough to disagree, since its
      // system has to be read.
      if (inputs.layers[k].givenSystem || said(k) != said(0)) agree = false;
    }
    if (agree) {
      if (request.map.bbox) systems.clip = request.map.bbox;
      return systems;
    }
    if (!proj) {
      // Without PROJ, degrees on other datums are drawn as given, with the
      // warning that they may not line up; metres beside them cannot be.
      const bool allDegrees = std::all_of(request.layers.begin(), request.layers.end(), [&](const LayerRequest& layer) {
        // all_of hands over the element alone, so its index comes from its address; the parameter
        // must stay a reference for that.
        const LayerInputs& in = inputs.layers[static_cast<std::size_t>(&layer - request.layers.data())];
        return in.coordinateSystem ? readCoordinateSystemHead(textOf(*in.coordinateSystem)).kind ==
                                         CoordinateSystemKind::Geographic
                                   : inDegrees(boundingBox(in.mainFile));
      });
      if (allDegrees) {
        if (request.map.bbox) systems.clip = request.map.bbox;
        return systems;
      }
      throw Failure(noProjReason("the layers' coordinate systems differ, and bringing them into one needs PROJ"));
    }
    // All systems are read before any is judged, because an unknown one is an error only beside a
    // known one. If none is known, no slot is set and the layers are drawn as given.
    std::vector<std::optional<CoordinateReference>> found(n);
    for (std::size_t k = 0; k < n; ++k) {
      naming(k, [&] { found[k] = readLayerSystem(inputs, request, k, tell(k)); });
    }
    const bool anyKnown = std::any_of(found.begin(), found.end(), [](const auto& s) { return s.has_value(); });
    if (anyKnown) {
      for (std::size_t k = 0; k < n; ++k) {
        if (found[k]) continue;
        naming(k, [&] {
          throw Failure(unknownReason(inputs, request, k) +
                        ", and other layers' are known: give it with -srs=");
        });
      }
      // The loop above threw for any gap, so each found[k] has a value here. The first layer sets
      // the system and so needs no slot of its own.
      systems.working = found[0];
      for (std::size_t k = 1; k < n; ++k) {
        naming(k, [&] {
          if (!found[k]->sameAs(*found[0])) {
            systems.reprojections[k] =
                std::make_shared<Reprojection>(*found[k], found[0], true, boundingBox(inputs.layers[k].mainFile));
          }
        });
      }
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    const auto& reprojection = systems.reprojections[k];
    if (reprojection && request.report.verbose && !reprojection->note().empty()) {
      tell(k).warn(WarningKind::Option, reprojection->note());
    }
  }
  // -bbox is in the first layer's system.
  if (request.map.bbox) {
    systems.clip = request.map.bbox;
    // When the map is drawn in the first layer's system this slot is null and the box stands as
    // given; the other two ways may move it, and it becomes the upright bounds of its bent
    // outline.
    if (systems.reprojections[0]) {
      const Box box = reprojectedBox(*request.map.bbox, *systems.reprojections[0]);
      if (box.empty()) throw Failure("no point of -bbox can be placed in the map's system");
      systems.clip = box;
    }
  }
  return systems;
}

}  // namespace quillmap
