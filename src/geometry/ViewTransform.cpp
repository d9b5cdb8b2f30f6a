#include "geometry/ViewTransform.h"

namespace quillmap {

PixelRect ViewTransform::projectBox(double xMin, double yMin, double xMax, double yMax) const {
  PixelPoint corners[2] = {toPixel(xMin, yMin), toPixel(xMax, yMax)};
  PixelRect rect;
  boundsOf(rect, corners, 2);
  return rect;
}

}  // namespace quillmap
