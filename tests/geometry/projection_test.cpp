/*
 * Tests the way from a projection's text to projected coordinates: parseProjection makes a spec,
 * resolveParams fills its gaps from a box, and a Projection built from a kind and parameters
 * recentres, projects and describes itself. Most projection tests build their Projection directly,
 * so they do not depend on the parser. The last test holds the pmath functions against the C
 * library.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "diag/Failure.h"
#include "geometry/PortableMath.h"
#include "geometry/Projection.h"

namespace quillmap {
namespace {

using Degrees = std::optional<double>;
// An empty optional means "not given", which differs from 0: only parameters not given take a
// default from the box. Longitude comes before latitude in the argument order.
ProjectionSpec spec(ProjectionKind kind, Degrees lon0 = {}, Degrees lat0 = {}, Degrees lat1 = {},
                    Degrees lat2 = {}) {
  return {kind, lon0, lat0, lat1, lat2, {}};
}

TEST(ProjectionParse, ReadsNamesAndParameters) {
  struct Case {
    const char* text;
    ProjectionSpec expected;
  };
  // Names match whatever their case, and parameters may come in any order.
  const Case cases[] = {
      {"none", spec(ProjectionKind::None)},
      {"EqualEarth", spec(ProjectionKind::EqualEarth)},
      {"equirect:lat0=45", spec(ProjectionKind::Equirect, {}, 45.0)},
      {"albers:lon0=-96,lat1=29.5,lat2=45.5", spec(ProjectionKind::Albers, -96.0, {}, 29.5, 45.5)},
      {"orthographic:lat0=-60,lon0=120", spec(ProjectionKind::Orthographic, 120.0, -60.0)},
      {"mercator:lon0=10,lon0=20", spec(ProjectionKind::Mercator, 10.0)},  // the first counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseProjection(c.text), c.expected);
  }
}

TEST(ProjectionParse, RefusesWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // A trailing comma counts as one more parameter with an empty name. The text nan is refused as
  // not being a number, rather than reaching the range check, where comparisons with NaN are
  // false.
  const Case cases[] = {
      {"robinson", "unknown projection 'robinson'"},
      {"", "unknown projection ''"},
      {"mercator:lat1=10", "mercator takes no parameter 'lat1' (only lon0)"},
      {"none:lon0=1", "none takes no parameters"},
      {"albers:lat1", "'lat1' is not lat1=degrees"},
      {"albers:lat1=north", "'lat1=north' is not lat1=degrees"},
      {"albers:lat1=10,", "albers takes no parameter ''"},
      {"lambert:lat1=90", "'lat1=90' is out of range: a standard parallel lies between -90 and 90"},
      {"orthographic:lat0=91", "'lat0=91' is out of range: -90 to 90"},
      {"equalearth:lon0=181", "'lon0=181' is out of range: -180 to 180"},
      {"equirect:lat0=nan", "'lat0=nan' is not lat0=degrees"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseProjection(c.text);
      // Reached only if the parser did not throw.
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      // Only the beginning is compared, so a message may go on after the expected reason.
      EXPECT_EQ(std::string(failure.what()).substr(0, std::string(c.reason).size()), c.reason);
    }
  }
}

// The centre of the box gives lon0 = (-84 - 75) / 2 = -79.5 and lat0 = 36. The parallels lie a
// sixth of the height inside it: 6 / 6 = 1 degree in, at 34 and 38.
TEST(ProjectionParams, DefaultsFollowTheBox) {
  ProjectionParams p = resolveParams(spec(ProjectionKind::Albers), {-84, 33, -75, 39});
  EXPECT_DOUBLE_EQ(p.lon0, -79.5);
  EXPECT_DOUBLE_EQ(p.lat0, 36);
  EXPECT_DOUBLE_EQ(p.lat1, 34);
  EXPECT_DOUBLE_EQ(p.lat2, 38);
  // Given values stay even if they lie outside the box; only the missing lat2 comes from it.
  p = resolveParams(spec(ProjectionKind::Lambert, 10.0, {}, -5.0), {-84, 33, -75, 39});
  EXPECT_DOUBLE_EQ(p.lon0, 10);
  EXPECT_DOUBLE_EQ(p.lat1, -5);
  EXPECT_DOUBLE_EQ(p.lat2, 38);
  // A box reaching the pole keeps the parallels off it.
  p = resolveParams(spec(ProjectionKind::Lambert), {-180, 89.5, 180, 90});
  // A sixth of the half degree would put the upper parallel near 89.92, so the limit of 89 must
  // take effect.
  EXPECT_LE(p.lat2, 89);
}

// The result lies from -180 up to but not including 180: -170 - 150 = -320 becomes 40, and -31 -
// 150 = -181 becomes 179.
TEST(Projection, RecentresIntoOneTurn) {
  const Projection p(ProjectionKind::EqualEarth, {150, 0, 0, 0});
  EXPECT_DOUBLE_EQ(p.recentre(150), 0);
  EXPECT_DOUBLE_EQ(p.recentre(-170), 40);
  EXPECT_DOUBLE_EQ(p.recentre(-30), -180);  // the antimeridian itself: the west edge
  EXPECT_DOUBLE_EQ(p.recentre(-31), 179);
  EXPECT_DOUBLE_EQ(p.recentre(510), 0);
}

TEST(Projection, MercatorIsASquareAtItsLimit) {
  const Projection p(ProjectionKind::Mercator, {});
  double x, y, x2, y2;
  p.forward(180, kMercatorMaxLatitude, x, y);
  // The sign of x is left open, since 180 is the antimeridian and may land on either edge.
  EXPECT_NEAR(std::fabs(x), y, 1e-6);
  p.forward(180, 89.99, x2, y2);  // clamped, not infinite
  // Exact, because a clamped latitude goes through the same arithmetic as the limit itself.
  EXPECT_EQ(y2, y);
  p.forward(0, -90, x2, y2);
  EXPECT_NEAR(y2, -y, 1e-6);
}

// The cone constant of Albers is half the sum of the sines of the parallels; at -30 and 30 that is
// 0, and the conic formulas divide by it.
TEST(Projection, ConicsWithParallelsAcrossTheEquatorBecomeCylinders) {
  // n = 0: Albers falls to the cylindrical equal-area, Lambert to Mercator.
  const Projection albers(ProjectionKind::Albers, {0, 0, -30, 30});
  double x, y;
  albers.forward(90, 30, x, y);
  // The cylinder keeps true length at 30 degrees: x is the longitude in radians times cos 30, and
  // y is sin 30 = 0.5 divided by cos 30, both times the radius.
  EXPECT_NEAR(x, kEarthRadius * pmath::kHalfPi * std::cos(30 * pmath::kDegree), 1e-6);
  EXPECT_NEAR(y, kEarthRadius * 0.5 / std::cos(30 * pmath::kDegree), 1e-6);
  EXPECT_EQ(albers.projString().substr(0, 24), "+proj=cea +lat_ts=-30 +l");
  const Projection lambert(ProjectionKind::Lambert, {0, 0, -30, 30});
  const Projection mercator(ProjectionKind::Mercator, {});
  double mx, my;
  lambert.forward(45, 60, x, y);
  mercator.forward(45, 60, mx, my);
  // Equal to the last bit, so this case has to take the Mercator formula itself and not a cone
  // with a tiny constant.
  EXPECT_EQ(x, mx);
  EXPECT_EQ(y, my);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

// A cone open towards one pole sends the other to infinity. Each hemisphere is tried, as the sign
// of the cone constant changes with it.
TEST(Projection, LambertKeepsTheFarPoleFinite) {
  const Projection north(ProjectionKind::Lambert, {0, 0, 30, 60});
  const Projection south(ProjectionKind::Lambert, {0, 0, -30, -60});
  double x, y;
  north.forward(10, -90, x, y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
  south.forward(10, 90, x, y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

// Visibility behaves as the cosine of the angle from the centre: 1 at the centre, 0 on the horizon
// 90 degrees away, negative behind. From 40 north over the pole to {180, 60} is 50 + 30 = 80
// degrees, still in view; to {180, 0} it is 140.
TEST(Projection, OrthographicSeesOneHemisphere) {
  const Projection p(ProjectionKind::Orthographic, {0, 40, 0, 0});
  EXPECT_NEAR(p.visibility(0, 40), 1, 1e-15);
  EXPECT_GT(p.visibility(0, 90), 0);       // the pole, 50 degrees away
  EXPECT_GT(p.visibility(180, 60), 0);     // over the pole
  EXPECT_NEAR(p.visibility(0, -50), 0, 1e-15);
  EXPECT_LT(p.visibility(0, -51), 0);
  EXPECT_LT(p.visibility(180, 0), 0);
  double x, y;
  p.forward(0, 40, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_NEAR(y, 0, 1e-9);
}

// Only parameters that the projection uses appear, without trailing zeros. The latitude of
// equirect is written as lat_ts, that of orthographic as lat_0.
TEST(Projection, ProjStringsNameTheParameters) {
  EXPECT_EQ(Projection(ProjectionKind::Albers, {-79.5, 0, 34.5, 38.25}).projString(),
            "+proj=aea +lat_1=34.5 +lat_2=38.25 +lon_0=-79.5 +R=6378137 +units=m +no_defs");
  EXPECT_EQ(Projection(ProjectionKind::Orthographic, {10, -20, 0, 0}).projString(),
            "+proj=ortho +lat_0=-20 +lon_0=10 +R=6378137 +units=m +no_defs");
  EXPECT_EQ(Projection(ProjectionKind::Equirect, {0, 36.2, 0, 0}).projString(),
            "+proj=eqc +lat_ts=36.2 +lon_0=0 +R=6378137 +units=m +no_defs");
}

TEST(PortableMath, AgreesWithTheCLibraryToAFewUnitsInTheLastPlace) {
  double worst[7] = {};
  for (int i = -20000; i <= 20000; ++i) {
    // x runs over about -14.62 to 14.62, and the factors below fit it to each function: x / 15
    // stays within asin's domain, and x * 40 stays below 585, where exp does not overflow.
    const double x = i * 0.000731 + 1e-7 * (i % 13);
    // The first factor sweeps from 1 to just under 2 and the exponent from -59 to 59, as i % 60
    // takes the sign of i; w is thus positive for log.
    const double w = std::ldexp(1.0 + (i + 20000) / 40001.0, i % 60);
    // The floor of 1e-300 keeps 0 against 0, as at i = 0, from becoming 0 / 0.
    auto rel = [](double a, double b) { return std::fabs(a - b) / std::fmax(std::fabs(b), 1e-300); };
    // Sine and cosine are judged by absolute error, since near their zeros a tiny error is large
    // in proportion.
    worst[0] = std::fmax(worst[0], std::fabs(pmath::sin(x * 100) - std::sin(x * 100)));
    worst[1] = std::fmax(worst[1], std::fabs(pmath::cos(x * 100) - std::cos(x * 100)));
    worst[2] = std::fmax(worst[2], rel(pmath::atan(x * 50), std::atan(x * 50)));
    worst[3] = std::fmax(worst[3], rel(pmath::atan2(x, 1 - x * x), std::atan2(x, 1 - x * x)));
    // Absolute error while the logarithm is below 1 in size, relative above that.
    worst[4] = std::fmax(worst[4], std::fabs(pmath::log(w) - std::log(w)) / std::fmax(1, std::fabs(std::log(w))));
    worst[5] = std::fmax(worst[5], rel(pmath::exp(x * 40), std::exp(x * 40)));
    worst[6] = std::fmax(worst[6], std::fabs(pmath::asin(x / 15) - std::asin(x / 15)));
  }
  for (double e : worst) EXPECT_LT(e, 4e-15);
  // At these arguments the results must be exact: atan2(0, 0) is 0 and not NaN, arguments outside
  // a domain give NaN, and exp runs over to infinity and under to 0.
  EXPECT_EQ(pmath::sin(0.0), 0.0);
  EXPECT_EQ(pmath::exp(0.0), 1.0);
  EXPECT_EQ(pmath::log(1.0), 0.0);
  EXPECT_EQ(pmath::atan2(0.0, 0.0), 0.0);
  EXPECT_EQ(pmath::atan2(1.0, 0.0), pmath::kHalfPi);
  EXPECT_EQ(pmath::log(0.0), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(pmath::log(-1.0)));
  EXPECT_TRUE(std::isnan(pmath::asin(1.5)));
  EXPECT_TRUE(std::isnan(pmath::sin(std::numeric_limits<double>::infinity())));
  EXPECT_EQ(pmath::exp(1000.0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(pmath::exp(-1000.0), 0.0);
}

}  // namespace
}  // namespace quillmap
