// Projects the longitude and latitude pairs read from standard input, one a
// line, with a projection given as on the command line and the defaults
// taken from a longitude and latitude box:
//   project_points <projection> <lon min> <lat min> <lon max> <lat max>
// Prints one line a point, "x y" in metres with 17 digits, or "hidden" for
// a point on the orthographic view's far side.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "diag/Failure.h"
#include "geometry/Projection.h"

int main(int argc, char** argv) {
  using namespace quillmap;
  if (argc != 6) {
    std::fprintf(stderr, "usage: project_points <projection> <lon min> <lat min> <lon max> <lat max>\n");
    return 2;
  }
  ProjectionSpec spec;
  try {
    spec = parseProjection(argv[1]);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "project_points: %s\n", failure.what());
    return 2;
  }
  const ProjectionParams params = resolveParams(
      spec, Box{std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5])});
  const Projection projection(spec.kind, params);
  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
    // strtod, not scanf: the Windows C library's scanf rounds some numbers
    // differently.
    char* end = nullptr;
    const double lon = std::strtod(line, &end);
    const double lat = std::strtod(end, nullptr);
    const double lam = projection.recentre(lon);
    if (spec.kind == ProjectionKind::Orthographic && projection.visibility(lam, lat) < 0) {
      std::printf("hidden\n");
      continue;
    }
    double x, y;
    projection.forwardRecentred(lam, lat, x, y);
    std::printf("%.17g %.17g\n", x, y);
  }
  return 0;
}
