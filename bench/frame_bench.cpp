// What the frame of a world map costs: the same conversion of polygons in
// degrees, in Equal Earth and on the orthographic globe, plain, with
// -graticule=10, with -sphere=1 and with both, side by side in one run.
#include <benchmark/benchmark.h>

#include <random>

#include "bench_data.h"
#include "convert/Conversion.h"
#include "diag/Diagnostics.h"
#include "diag/Failure.h"
#include "geometry/MapFrame.h"
#include "geometry/MapGeometry.h"
#include "geometry/ViewSettings.h"
#include "svg/FrameMarkup.h"

namespace quillmap::bench {
namespace {

// `records` polygons of `vertices` vertices: random walks of 0.05-degree
// steps from random starts over the world.
std::vector<std::uint8_t> worldPolygons(std::int32_t records, std::int32_t vertices) {
  std::mt19937_64 random(6);
  std::uniform_real_distribution<double> lon(-170.0, 170.0);
  std::uniform_real_distribution<double> lat(-75.0, 75.0);
  std::normal_distribution<double> step(0.0, 0.05);
  MainFile file(5);
  std::vector<double> xy(2 * static_cast<std::size_t>(vertices));
  for (std::int32_t r = 0; r < records; ++r) {
    double x = lon(random);
    double y = lat(random);
    for (std::size_t i = 0; i < xy.size() / 2; ++i) {
      xy[2 * i] = x;
      xy[2 * i + 1] = y;
      x += step(random);
      y += step(random);
    }
    xy[xy.size() - 2] = xy[0];
    xy[xy.size() - 1] = xy[1];
    file.poly(xy);
  }
  return file.finish();
}

// range(0): the projection (0 Equal Earth, 1 orthographic); range(1): the
// frame (0 none, 1 graticule, 2 sphere, 3 both).
void BM_ConvertWorldFrame(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = worldPolygons(20000, 50);
  Diagnostics diagnostics(nullptr);
  ConversionRequest request;
  request.layer().input.derivePaths("in.shp");
  request.outputPath = "out.svg";
  request.view.width = 2000;
  request.run.threads = 1;  // one thread: the frame is drawn on one, and the times stay steady
  request.map.projection = parseProjection(state.range(0) == 0 ? "equalearth" : "orthographic:lon0=10,lat0=40");
  if ((state.range(1) & 1) != 0) request.map.frame.graticule = GraticuleSteps{10, 10};
  if ((state.range(1) & 2) != 0) request.map.frame.sphere = "1";
  ConversionInputs inputs;
  inputs.layer().mainFile = Bytes(file.data(), file.size());
  std::size_t outputSize = 0;
  for (auto _ : state) {
    MemoryBlockWriter writer;
    writer.bytes.reserve(outputSize);
    try {
      convertShapefile(inputs, request, writer, diagnostics);
    } catch (const Failure& failure) {
      state.SkipWithError(failure.what());
      return;
    }
    outputSize = writer.bytes.size();
    benchmark::DoNotOptimize(writer.bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
  state.counters["output_MB"] = static_cast<double>(outputSize) / 1e6;
}
BENCHMARK(BM_ConvertWorldFrame)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->ArgNames({"ortho", "frame"})
    ->Unit(benchmark::kMillisecond);

// The frame alone, made and written as the conversion does on a map of the
// world 2000 pixels wide: range(0) as above; items are the lines' vertices.
void BM_GraticuleAlone(benchmark::State& state) {
  MapSettings map;
  map.projection = Projection(state.range(0) == 0 ? ProjectionKind::EqualEarth : ProjectionKind::Orthographic,
                              ProjectionParams{10, 40, 0, 0});
  const Box world = state.range(0) == 0 ? Box{-17243959, -8392927, 17243959, 8392927}
                                        : Box{-kEarthRadius, -kEarthRadius, kEarthRadius, kEarthRadius};
  const ViewTransform view = computeView(world, ViewSettings(0, 2000), 2);
  const PixelGrid grid;
  FrameBuilder frame(map);
  PartList lines;
  NullBlockWriter writer;
  for (auto _ : state) {
    lines.clear();
    frame.graticule(GraticuleSteps{10, 10}, viewBox(view), lines);
    writeGraticule(writer, view, grid, lines);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.pointCount()));
}
BENCHMARK(BM_GraticuleAlone)->Arg(0)->Arg(1)->ArgName("ortho")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmap::bench
