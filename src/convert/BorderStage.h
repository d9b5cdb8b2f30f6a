// The pass before a layer is drawn with -topology=1: the walk gathers the
// parts of its lines and polygons as the map makes them (clipped to the
// zoom box and projected, as the drawing does, which is a function of the
// input's coordinates alone), batches appended in record order, and then
// finds their junctions. A stage of RecordSource (Conversion.cpp).
#pragma once

#include <vector>

#include "convert/RecordBatches.h"
#include "diag/WarningSink.h"
#include "geometry/MapGeometry.h"
#include "geometry/SharedBorders.h"
#include "shapefile/ShapeLayout.h"

namespace quillmap {

class BorderStage {
 public:
  using Result = BorderSearch;
  BorderStage(const MapSettings& map, BorderSearch& all) : map_(map), all_(all) {}

  class Worker {
   public:
    Worker(const BorderStage& stage, WarningSink&) : geometry_(stage.map_) {}
    void begin(BatchContext&, BorderSearch& parts) { parts.clear(); }
    void add(const ShapeRecord& record, BorderSearch& parts);
    void end(BorderSearch&) {}

   private:
    MapGeometry geometry_;
    std::vector<Point> points_;
    PartList mapped_;
  };

  void merge(const BorderSearch& parts) { all_.append(parts); }

 private:
  const MapSettings& map_;
  BorderSearch& all_;
};

}  // namespace quillmap
