// The legend group of a thematic map, as theme/Legend.h lays it out.
#pragma once

#include <string>

#include "theme/Legend.h"

namespace quillmap {

// The legend group with its line ends. Outlines are a dark grey of their
// own: the map's stroke may be white or not a colour at all. A legend
// inside a layer's group strokes no text: the layer's stroke would. A
// legend over the map (`backed`) has a pale box behind it, so that it reads
// over whatever is drawn there.
std::string legendMarkup(const LegendContent& content, const LegendBox& box, bool inLayer = false,
                         bool backed = false);

}  // namespace quillmap
