/*
 * Turns the text of a projection request into map coordinates in metres. parseProjection checks
 * the text against kKinds, resolveParams fills what was left out from the data's box, and the
 * constructor reduces the parameters to a_, b_, rho0_ and cylindrical_, whose meaning depends on
 * kind_. The const methods then only read these constants. A conic whose a_ is nearly 0 is drawn
 * as a cylinder, a choice that the constructor, forwardRecentred and projString have to make
 * alike.
 */
#include "geometry/Projection.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "diag/Failure.h"
#include "geometry/PortableMath.h"
#include "text/Ascii.h"

namespace quillmap {

namespace {

using pmath::kDegree;
using text::equalsIgnoringCase;

struct NamedKind {
  const char* name;
  ProjectionKind kind;
  const char* params;  // the parameters it takes, in the order of its usage
};

// Drives parsing, name lookup and the error texts. A parameter added here also needs a branch
// where parseProjection picks its slot, since that chain ends in lat2 for whatever is left.
constexpr NamedKind kKinds[] = {
    {"none", ProjectionKind::None, ""},
    {"equirect", ProjectionKind::Equirect, "lon0 lat0"},
    {"mercator", ProjectionKind::Mercator, "lon0"},
    {"albers", ProjectionKind::Albers, "lon0 lat1 lat2"},
    {"lambert", ProjectionKind::Lambert, "lon0 lat1 lat2"},
    {"equalearth", ProjectionKind::EqualEarth, "lon0"},
    {"orthographic", ProjectionKind::Orthographic, "lon0 lat0"},
};

// Matches whole words of the list, so "lat" does not pass for "lat0". An empty param matches
// nothing, which makes "mercator:" and a trailing comma fail.
bool takes(const NamedKind& kind, std::string_view param) {
  std::string_view list = kind.params;
  while (!list.empty()) {
    std::size_t space = list.find(' ');
    if (equalsIgnoringCase(param, list.substr(0, space))) return true;
    list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
  }
  return false;
}

// The copy supplies the terminating zero strtod needs. Requiring the end of the text refuses
// "10x", and isfinite refuses the "inf" and "nan" that strtod accepts.
bool readDegrees(std::string_view text, double& value) {
  std::string copy(text);
  const char* begin = copy.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  return !copy.empty() && end == begin + copy.size() && std::isfinite(value);
}

// fmin and fmax pass over a NaN operand, so a latitude that is NaN comes out as `limit`.
double clampLatitude(double lat, double limit) { return std::fmax(-limit, std::fmin(limit, lat)); }

// tan(pi/4 + phi/2), the isometric latitude's exponential.
double tanHalfColatitude(double phiRadians) { return pmath::tan(pmath::kPi / 4 + phiRadians / 2); }

// The clamp keeps the logarithm finite at the poles: latitude 90 is drawn at 85.0511, where y is
// pi * kEarthRadius, about 20037508 m.
double mercatorY(double lat) {
  return kEarthRadius *
         pmath::log(tanHalfColatitude(clampLatitude(lat, kMercatorMaxLatitude) * pmath::kDegree));
}

// to_chars writes the shortest digits that read back as the same double, with a point in every
// locale; at most 24 characters, so the buffer cannot run out.
void appendNumber(std::string& out, const char* key, double value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out += " +";
  out += key;
  out += '=';
  out.append(buffer, result.ptr);
}

// Coefficients of the polynomial in theta that gives y. The x formula divides by its derivative,
// hence the factors 3, 7 and 9 there; change them together.
constexpr double kEqualEarthA1 = 1.340264;
constexpr double kEqualEarthA2 = -0.081106;
constexpr double kEqualEarthA3 = 0.000893;
constexpr double kEqualEarthA4 = 0.003796;
constexpr double kEqualEarthM = 0.86602540378443864676;  // sqrt(3) / 2
// Below this |n| a conic's cone is a cylinder.
constexpr double kFlatCone = 1e-10;
// The conformal conic's far pole lies at infinity: latitudes stop short of it.
constexpr double kConicPoleLimit = 89.9999;

}  // namespace

// Takes the bare name only: "mercator" matches, "mercator:lon0=10" does not.
bool isProjectionName(std::string_view name) {
  for (const NamedKind& k : kKinds) {
    if (equalsIgnoringCase(name, k.name)) return true;
  }
  return false;
}

ProjectionSpec parseProjection(std::string_view text) {
  std::size_t colon = text.find(':');
  std::string_view name = text.substr(0, colon);
  const NamedKind* kind = nullptr;
  for (const NamedKind& k : kKinds) {
    if (equalsIgnoringCase(name, k.name)) kind = &k;
  }
  if (kind == nullptr) {
    throw Failure("unknown projection '" + std::string(name) +
                  "'; one of none, equirect, mercator, albers, lambert, equalearth, orthographic");
  }
  ProjectionSpec spec;
  spec.kind = kind->kind;
  // A bare name leaves every parameter unset, for resolveParams to fill.
  if (colon == std::string_view::npos) return spec;

  std::string_view rest = text.substr(colon + 1);
  while (true) {
    std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    std::size_t equals = item.find('=');
    // Without an equals sign this is the whole item, so "lon0" alone passes takes() and is refused
    // below for its missing number.
    std::string_view param = item.substr(0, equals);
    if (!takes(*kind, param)) {
      throw Failure(std::string(kind->name) + " takes " +
                    (*kind->params ? std::string("no parameter '") + std::string(param) + "' (only " +
                                         kind->params + ")"
                                   : std::string("no parameters")));
    }
    double value = 0;
    if (equals == std::string_view::npos || !readDegrees(item.substr(equals + 1), value)) {
      throw Failure("'" + std::string(item) + "' is not " + std::string(param) + "=degrees");
    }
    const bool isLongitude = equalsIgnoringCase(param, "lon0");
    const bool conic = kind->kind == ProjectionKind::Albers || kind->kind == ProjectionKind::Lambert;
    const double limit = isLongitude ? 180 : 90;
    // Exactly 90 is refused for a conic's parallels because their cosine vanishes there, and
    // Lambert's constants take the logarithm of a ratio of those cosines.
    if (std::fabs(value) > limit || (conic && !isLongitude && std::fabs(value) == 90)) {
      throw Failure("'" + std::string(item) + "' is out of range: " +
                    (isLongitude ? "-180 to 180"
                     : conic     ? "a standard parallel lies between -90 and 90"
                                 : "-90 to 90"));
    }
    std::optional<double>& slot = isLongitude                        ? spec.lon0
                                  : equalsIgnoringCase(param, "lat0") ? spec.lat0
                                  : equalsIgnoringCase(param, "lat1") ? spec.lat1
                                                                      : spec.lat2;
    // "lon0=10,lon0=20" keeps 10, but the 20 has already had to pass the checks above.
    if (!slot) slot = value;  // the first one counts, as with options
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return spec;
}

const char* projectionName(ProjectionKind kind) {
  for (const NamedKind& k : kKinds) {
    if (k.kind == kind) return k.name;
  }
  return "none";
}

// Fills all four parameters whatever the kind. For latitudes 20 to 50 the span is 30, so lat1
// becomes 25 and lat2 45; the limit of 89 keeps these defaults off the poles. Values given in the
// spec pass through unchanged.
ProjectionParams resolveParams(const ProjectionSpec& spec, const Box& degrees) {
  const double lonMin = degrees.xMin;
  const double lonMax = degrees.xMax;
  const double latMin = clampLatitude(degrees.yMin, 90);
  const double latMax = clampLatitude(degrees.yMax, 90);
  const double span = latMax - latMin;
  ProjectionParams p;
  // Data in longitudes beyond 180 can have its middle out of range: 170 to 250 gives 210, held to
  // 180.
  p.lon0 = spec.lon0.value_or(std::fmax(-180, std::fmin(180, (lonMin + lonMax) / 2)));
  p.lat0 = spec.lat0.value_or((latMin + latMax) / 2);
  p.lat1 = spec.lat1.value_or(clampLatitude(latMin + span / 6, 89));
  p.lat2 = spec.lat2.value_or(clampLatitude(latMin + span * 5 / 6, 89));
  return p;
}

Projection::Projection(ProjectionKind kind, const ProjectionParams& params)
    : kind_(kind), params_(params) {
  const double phi0 = params.lat0 * kDegree;
  const double phi1 = params.lat1 * kDegree;
  const double phi2 = params.lat2 * kDegree;
  switch (kind) {
    case ProjectionKind::Equirect: a_ = pmath::cos(phi0); break;
    case ProjectionKind::Albers: {  // Snyder (14-3), (14-13), (14-14) with lat0 = 0
      const double s1 = pmath::sin(phi1);
      const double c1 = pmath::cos(phi1);
      // Parallels symmetric about the equator, such as 30 and -30, make this 0; the cylinder
      // branch leaves before rho0_ would divide by it.
      a_ = (s1 + pmath::sin(phi2)) / 2;
      cylindrical_ = std::fabs(a_) < kFlatCone;
      if (cylindrical_) {
        b_ = c1;  // cylindrical equal-area with standard parallel lat1
        break;
      }
      b_ = c1 * c1 + 2 * a_ * s1;
      rho0_ = kEarthRadius * std::sqrt(b_) / a_;
      break;
    }
    case ProjectionKind::Lambert: {  // Snyder (15-3), (15-2), (15-1a) with lat0 = 0
      const double c1 = pmath::cos(phi1);
      const double t1 = tanHalfColatitude(phi1);
      // Equal parallels would give 0/0 in the general formula; the sine is its limit, a cone
      // touching at one parallel.
      a_ = params.lat1 == params.lat2
               ? pmath::sin(phi1)
               : pmath::log(c1 / pmath::cos(phi2)) / pmath::log(tanHalfColatitude(phi2) / t1);
      cylindrical_ = std::fabs(a_) < kFlatCone;  // Mercator then
      if (cylindrical_) break;
      b_ = c1 * pmath::pow(t1, a_) / a_;
      // At latitude 0 tanHalfColatitude is 1 and so is its power, which leaves just this radius.
      rho0_ = kEarthRadius * b_;
      break;
    }
    case ProjectionKind::Orthographic:
      a_ = pmath::sin(phi0);
      b_ = pmath::cos(phi0);
      break;
    default: break;
  }
}

// With lon0 = -170, longitude 170 gives d = 340 and returns -20. A difference of exactly 180
// returns -180, whereas forwardRecentred takes a lam of 180 as it stands, on the eastern edge.
double Projection::recentre(double lon) const {
  const double d = lon - params_.lon0;
  return d - 360 * std::floor((d + 180) / 360);
}

// Meaningful for the orthographic kind only, as a_ and b_ hold other constants otherwise. Centred
// on 0, 0, a point on the equator at lam 60 gives 0.5 and one at 120 gives -0.5.
double Projection::visibility(double lam, double lat) const {
  double sinLam, cosLam, sinPhi, cosPhi;
  pmath::sinCos(lam * kDegree, sinLam, cosLam);
  pmath::sinCos(lat * kDegree, sinPhi, cosPhi);
  return a_ * sinPhi + b_ * cosPhi * cosLam;  // Snyder (5-3)
}

// With southern parallels a_ and rho are both negative; the signs cancel in x, so east stays to
// the right. On the central meridian at latitude 0, rho equals rho0_ and the result is 0, 0.
void Projection::onCone(double rho, double lambda, double& x, double& y) const {
  double s, c;
  pmath::sinCos(a_ * lambda, s, c);  // Snyder (14-1), (14-2)
  x = rho * s;
  y = rho0_ - rho * c;
}

// Neither wraps lam nor tests visibility. An orthographic point on the far side still gets
// coordinates inside the disc, on top of a near one, so visibility() has to be asked first.
void Projection::forwardRecentred(double lam, double lat, double& x, double& y) const {
  constexpr double R = kEarthRadius;
  const double lambda = lam * kDegree;
  switch (kind_) {
    case ProjectionKind::None:
      // Undoes recentre's subtraction, so forward() returns the input longitude, up to whole
      // turns.
      x = lam + params_.lon0;
      y = lat;
      return;
    case ProjectionKind::Equirect:  // Snyder (12-1), (12-2)
      x = R * lambda * a_;
      y = R * lat * kDegree;
      return;
    case ProjectionKind::Mercator:  // Snyder (7-1), (7-2)
      x = R * lambda;
      y = mercatorY(lat);
      return;
    case ProjectionKind::Albers: {
      // Within 90 degrees the value under the square root below falls under 0 only by rounding,
      // which fmax absorbs before it could become NaN.
      const double phi = clampLatitude(lat, 90) * kDegree;
      if (cylindrical_) {  // Snyder (10-1), (10-2)
        // x is scaled by b_ and y by its inverse, which keeps areas true.
        x = R * lambda * b_;
        y = R * pmath::sin(phi) / b_;
        return;
      }
      // Snyder (14-4)
      onCone(R * std::sqrt(std::fmax(0.0, b_ - 2 * a_ * pmath::sin(phi))) / a_, lambda, x, y);
      return;
    }
    case ProjectionKind::Lambert: {
      // b_ and rho0_ were never set for this case, so the cone formula must not be reached.
      if (cylindrical_) {
        x = R * lambda;
        y = mercatorY(lat);
        return;
      }
      // The pole on the cone's open side is at infinity.
      const double phi = clampLatitude(lat, 90);
      // Only one pole is held back: for a_ > 0, -90 becomes -89.9999 while 90 passes. At the pole
      // held back the power below would go to 0 and the radius divide by it.
      const double limited = a_ > 0 ? std::fmax(phi, -kConicPoleLimit) : std::fmin(phi, kConicPoleLimit);
      onCone(R * b_ / pmath::pow(tanHalfColatitude(limited * kDegree), a_), lambda, x, y);  // (15-1)
      return;
    }
    case ProjectionKind::EqualEarth: {
      // The argument is at most 0.866, so theta stays within 60 degrees and its cosine at 0.5 or
      // more; the poles are therefore drawn as lines, not points.
      const double theta = pmath::asin(kEqualEarthM * pmath::sin(clampLatitude(lat, 90) * kDegree));
      const double t2 = theta * theta;
      const double t6 = t2 * t2 * t2;
      x = R * lambda * pmath::cos(theta) /
          (kEqualEarthM *
           (kEqualEarthA1 + 3 * kEqualEarthA2 * t2 + t6 * (7 * kEqualEarthA3 + 9 * kEqualEarthA4 * t2)));
      y = R * theta * (kEqualEarthA1 + kEqualEarthA2 * t2 + t6 * (kEqualEarthA3 + kEqualEarthA4 * t2));
      return;
    }
    case ProjectionKind::Orthographic: {  // Snyder (20-3), (20-4)
      double sinLam, cosLam, sinPhi, cosPhi;
      pmath::sinCos(lambda, sinLam, cosLam);
      pmath::sinCos(clampLatitude(lat, 90) * kDegree, sinPhi, cosPhi);
      x = R * cosPhi * sinLam;
      y = R * (b_ * sinPhi - a_ * cosPhi * cosLam);
      return;
    }
  }
}

// Has to describe what forwardRecentred computes, including the cylinder cases. The conics name no
// lat_0, since PROJ's default of 0 is the origin latitude that rho0_ uses.
std::string Projection::projString() const {
  std::string s;
  switch (kind_) {
    case ProjectionKind::None: return "+proj=longlat +R=6378137 +no_defs";
    case ProjectionKind::Equirect:
      s = "+proj=eqc";
      appendNumber(s, "lat_ts", params_.lat0);
      break;
    case ProjectionKind::Mercator: s = "+proj=merc"; break;
    case ProjectionKind::Albers:
      if (cylindrical_) {
        s = "+proj=cea";
        appendNumber(s, "lat_ts", params_.lat1);
        break;
      }
      s = "+proj=aea";
      appendNumber(s, "lat_1", params_.lat1);
      appendNumber(s, "lat_2", params_.lat2);
      break;
    case ProjectionKind::Lambert:
      if (cylindrical_) {
        s = "+proj=merc";
        break;
      }
      s = "+proj=lcc";
      appendNumber(s, "lat_1", params_.lat1);
      appendNumber(s, "lat_2", params_.lat2);
      break;
    case ProjectionKind::EqualEarth: s = "+proj=eqearth"; break;
    case ProjectionKind::Orthographic:
      s = "+proj=ortho";
      appendNumber(s, "lat_0", params_.lat0);
      break;
  }
  appendNumber(s, "lon_0", params_.lon0);
  // The radius repeats kEarthRadius as text; the two have to change together.
  s += " +R=6378137 +units=m +no_defs";
  return s;
}

}  // namespace quillmap
