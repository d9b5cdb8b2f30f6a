// What a shapefile's .prj says about its coordinates, read from the head of
// its well-known text: geographic (degrees of longitude and latitude),
// projected, or anything else.
#pragma once

#include <string>
#include <string_view>

namespace quillmap {

enum class CoordinateSystemKind { Geographic, Projected, Other };

struct CoordinateSystemHead {
  CoordinateSystemKind kind = CoordinateSystemKind::Other;
  // The opening keyword and the quoted name after it ("PROJCS",
  // "NAD83 / North Carolina"), as far as they read; bytes other than printable ASCII as \xHH.
  std::string keyword;
  std::string name;
  // Of a geographic system, what its own UNIT (or ANGLEUNIT) and PRIMEM
  // say, where they are given: radians per angle unit, and the prime
  // meridian's longitude in that unit with its name.
  double radiansPerUnit = 0;
  std::string unitName;
  double primeMeridian = 0;
  std::string primeMeridianName;
};

// Reads the WKT 1 keywords GEOGCS and PROJCS and their WKT 2 forms
// (GEOGCRS, PROJCRS), in any letter case, after a byte order mark and
// blanks; a BOUNDCRS is read through to its source. A geographic system's
// own angle unit and prime meridian are read too, so that grads, or
// longitudes from Paris, are not taken for degrees from Greenwich.
CoordinateSystemHead readCoordinateSystemHead(std::string_view wkt);

// Whether `text` is a definition itself (AUTH:CODE such as EPSG:32617, a
// PROJ string, WKT) rather than the name of a file that holds one.
bool isSystemDefinition(std::string_view text);

// The sentence a build without PROJ refuses with: "this build has no
// PROJ: " and what needs it.
std::string noProjReason(const std::string& needs);

}  // namespace quillmap
