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
  // "NAD83 / North Carolina"), as far as they read; printable ASCII only.
  std::string keyword;
  std::string name;
};

// Reads the WKT 1 keywords GEOGCS and PROJCS and their WKT 2 forms
// (GEOGCRS, PROJCRS), in any letter case, after a byte order mark and
// blanks; a BOUNDCRS is read through to its source.
CoordinateSystemHead readCoordinateSystemHead(std::string_view wkt);

}  // namespace quillmap
