// Map projections of longitude and latitude on a sphere, from the formulas
// in Snyder's "Map Projections: A Working Manual" (Equal Earth from Šavrič,
// Patterson and Jenny, 2018), as web cartography uses them. Coordinates come
// out in metres on the sphere of Web Mercator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "coords/Box.h"

namespace quillmap {

inline constexpr double kEarthRadius = 6378137.0;
// Web Mercator's latitude limit, where the map becomes a square.
inline constexpr double kMercatorMaxLatitude = 85.0511287798066;

enum class ProjectionKind { None, Equirect, Mercator, Albers, Lambert, EqualEarth, Orthographic };

// What the command line asks for; a parameter not given is none.
struct ProjectionSpec {
  ProjectionKind kind = ProjectionKind::None;
  std::optional<double> lon0;
  std::optional<double> lat0;
  std::optional<double> lat1;
  std::optional<double> lat2;
  // A system that PROJ draws the map in (EPSG:5070, a PROJ string, WKT or
  // a file of it), kind None; empty for a built-in one.
  std::string system;
  friend bool operator==(const ProjectionSpec&, const ProjectionSpec&) = default;
};

// Reads "NAME[:param=value,...]". Throws Failure when the text is not a
// projection this program knows, or a parameter does not belong to it.
ProjectionSpec parseProjection(std::string_view text);
// Whether `name` is one of the built-in projections' names.
bool isProjectionName(std::string_view name);

const char* projectionName(ProjectionKind kind);

// Every parameter in degrees, the defaults filled in.
struct ProjectionParams {
  double lon0 = 0;  // central meridian
  double lat0 = 0;  // standard parallel (equirect), centre (orthographic)
  double lat1 = 0;  // standard parallels of the conics
  double lat2 = 0;
};

// The defaults that fit data in a box of longitudes (x) and latitudes (y)
// in degrees: the central meridian at its middle, equirect's standard
// parallel at its middle latitude, the conics' standard parallels at one
// sixth and five sixths of its latitude span, the orthographic view
// centred on it.
ProjectionParams resolveParams(const ProjectionSpec& spec, const Box& degrees);

class Projection {
 public:
  Projection() = default;
  Projection(ProjectionKind kind, const ProjectionParams& params);

  ProjectionKind kind() const { return kind_; }
  const ProjectionParams& params() const { return params_; }

  // The longitude relative to the central meridian, in [-180, 180).
  double recentre(double lon) const;
  // The cosine of the angle from the orthographic centre; a point is on the
  // visible side when it is 0 or more. Takes a recentred longitude.
  double visibility(double lam, double lat) const;
  // Projects a recentred longitude and a latitude, in degrees.
  void forwardRecentred(double lam, double lat, double& x, double& y) const;
  void forward(double lon, double lat, double& x, double& y) const {
    forwardRecentred(recentre(lon), lat, x, y);
  }

  // The same projection as a PROJ string, for a script that places points.
  std::string projString() const;

 private:
  // A conic's point at radius `rho` from the apex, `lambda` radians east.
  void onCone(double rho, double lambda, double& x, double& y) const;

  ProjectionKind kind_ = ProjectionKind::None;
  ProjectionParams params_;
  // Constants of the formulas, fixed by the parameters.
  double a_ = 0;     // equirect: cos(lat0); conics: n; orthographic: sin(lat0)
  double b_ = 0;     // Albers: C; Lambert: F; orthographic: cos(lat0)
  double rho0_ = 0;  // the conics' radius at the origin latitude 0
  bool cylindrical_ = false;  // a conic whose parallels are symmetric about the equator
};

}  // namespace quillmap
