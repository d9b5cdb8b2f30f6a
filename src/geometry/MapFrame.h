// The frame of a world map, in map coordinates: the graticule's meridians
// and parallels and the outline of the whole projected sphere. Both are
// drawn as the data is: densified in longitude and latitude, clipped to the
// zoom box, cut at the antimeridian or at the orthographic horizon, then
// projected.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "geometry/Clip.h"
#include "geometry/ClipSphere.h"
#include "geometry/Projection.h"
#include "geometry/ViewTransform.h"

namespace quillmap {

struct MapSettings;

// Degrees between meridians and between parallels.
struct GraticuleSteps {
  double meridians = 10;
  double parallels = 10;
  friend bool operator==(const GraticuleSteps&, const GraticuleSteps&) = default;
};

// The colour that -sphere=1 stands for.
inline constexpr const char* kDefaultSphereColor = "#dbeaf7";

// What the command line asks of the frame; nothing by default.
struct FrameRequest {
  std::optional<GraticuleSteps> graticule;
  // The sphere's fill colour as given; empty for no sphere.
  std::string sphere;

  bool drawsSphere() const { return !sphere.empty() && sphere != "0"; }
  // Meridians or parallels are drawn: the data must be in degrees.
  bool wanted() const { return drawsSphere() || graticule.has_value(); }
  // The colour as given; 1 stands for the default.
  std::string sphereColor() const { return sphere == "1" ? kDefaultSphereColor : sphere; }
};

// Reads "STEP" or "MERIDIANS,PARALLELS". Throws Failure for a step that is
// not a number from 0.1 to 180 degrees.
GraticuleSteps parseGraticule(std::string_view text);

class FrameBuilder {
 public:
  explicit FrameBuilder(const MapSettings& map);

  // Appends the meridians and parallels that reach the map; with `view`,
  // a box in map coordinates, only what lies in it.
  void graticule(const GraticuleSteps& steps, const std::optional<Box>& view, PartList& out);
  // Appends the rings that fill the projected sphere: the world's outline,
  // or the orthographic globe's disc, clipped to the zoom box.
  void sphere(PartList& out);

 private:
  // Projects a densified piece in the input's longitudes and latitudes.
  void project(std::span<const Point> piece, bool ring, PartList& out);
  // The edges of `line` split so that no step exceeds the densifying step.
  void densify(std::span<const Point> line, std::vector<Point>& out) const;
  void addLine(std::span<const Point> line, PartList& out);

  const MapSettings& map_;
  double latMin_ = -90;
  double latMax_ = 90;
  Clipper clipper_;
  FarSideClipper farSide_;
  std::vector<Point> line_;
  std::vector<Point> dense_;
  std::vector<Point> relative_;
  PartList clipped_;
  PartList projected_;
};

// The bounds of every point of `parts`; Box::none() for none.
Box boundsOf(const PartList& parts);

// The document's area in map coordinates, for what is drawn across it.
Box viewBox(const ViewTransform& view);

// The world bounds the view frames, from those of the data: on the
// orthographic globe without a zoom box, the whole visible hemisphere;
// with the sphere drawn (`sphere` not empty), its outline too.
Box framedBounds(const Box& data, const MapSettings& map, const PartList& sphere);

}  // namespace quillmap
