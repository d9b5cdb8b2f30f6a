/*
 * Projects world boxes onto the pixel grid.
 */
#include "geometry/ViewTransform.h"

namespace quillmap {

PixelRect ViewTransform::projectBox(const Box& box) const {
  // Two opposite corners suffice, since each axis maps independently.
  PixelPoint corners[2] = {toPixel(box.xMin, box.yMin), toPixel(box.xMax, box.yMax)};
  PixelRect rect;
  boundsOf(rect, corners, 2);
  return rect;
}

}  // namespace quillmap
