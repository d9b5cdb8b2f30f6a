#include "convert/Conversion.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/RecordBatches.h"
#include "diag/Failure.h"
#include "diag/WarningLog.h"
#include "geometry/CoordinateSystem.h"
#include "platform/ParallelRanges.h"
#include "platform/Platform.h"
#include "shapefile/AttributeTable.h"
#include "shapefile/RecordWalker.h"
#include "shapefile/ShapeLayout.h"
#include "svg/BatchBlockWriter.h"
#include "svg/LegendMarkup.h"
#include "svg/RecordRenderer.h"
#include "svg/Stylesheet.h"
#include "svg/SvgDocumentWriter.h"
#include "text/Ascii.h"
#include "text/NumberText.h"
#include "theme/ThematicStyle.h"

namespace quillmap {

namespace {

// The input read so far is let go of in steps of this size, at page bounds.
constexpr std::uint64_t kReleaseStep = 64u << 20;
constexpr std::uint64_t kPageSize = 65536;

// The radius of a circle, and the largest of proportional ones, unless
// the theme gives them.
constexpr double kCircleRadius = 1;
constexpr double kProportionalRadiusMax = 20;
// The walk tells its progress at most about this many times.
constexpr std::uint64_t kProgressSteps = 1000;

using text::quoted;

std::string counted(std::uint64_t n, const char* what) { return std::to_string(n) + " " + what; }

// Why none of a file's records was drawn, by count.
std::string noneDrawn(const ConversionStats& stats) {
  std::string why;
  auto add = [&why](std::uint64_t n, const char* what) {
    if (n == 0) return;
    why += (why.empty() ? "" : ", ") + counted(n, what);
  };
  add(stats.tooSmall, "too small to draw");
  add(stats.null, "null");
  add(stats.notDrawable, "not drawable (multipatch)");
  add(stats.damaged, "passed over as damaged");
  add(stats.outside, "outside the map");
  return "none of the " + counted(stats.recordsRead, stats.recordsRead == 1 ? "record" : "records") +
         " is drawn: " + why;
}

// The margin that keeps every stroke and circle of this file inside the
// document: circles (of the theme's largest radius) where the file holds
// points, paths otherwise.
double marginFor(Bytes file, const ConversionRequest& request) {
  const ShapeKind kind = shapeKind(fileShapeType(file));
  if (kind != ShapeKind::Point && kind != ShapeKind::MultiPoint) {
    return pathMargin(request.style.strokeWidth);
  }
  const ThemeOptions& theme = request.theme;
  const double radius = !theme.radiusField.empty() ? theme.radiusMax.value_or(kProportionalRadiusMax)
                                                   : theme.radius.value_or(kCircleRadius);
  return circleMargin(request.style.strokeWidth, radius);
}

// Counts what became of each record and tells the progress how far the
// walk has come.
class WalkReport {
 public:
  WalkReport(std::uint64_t total, ProgressSink* progress)
      : total_(total), step_(std::max<std::uint64_t>(total / kProgressSteps, 1)), next_(step_),
        progress_(progress) {
    if (progress_) progress_->advance(0, total_);
  }
  void passed(std::uint64_t offset) {
    if (progress_ && offset >= next_) {
      progress_->advance(offset, total_);
      next_ = offset + step_;
    }
  }
  void finished() {
    if (progress_) progress_->advance(total_, total_);
  }

  ConversionStats counts;

 private:
  std::uint64_t total_;
  std::uint64_t step_;
  std::uint64_t next_;
  ProgressSink* progress_;
};

void checkHeader(Bytes file, const std::string& path) {
  if (file.size() < kHeaderSize) {
    throw Failure(quoted(path) + " is not a shapefile: it has " + std::to_string(file.size()) +
                  " bytes, fewer than a 100-byte header");
  }
  if (std::int32_t code = fileCode(file); code != kShapefileCode) {
    throw Failure(quoted(path) + " is not a shapefile: its file code is " + std::to_string(code) +
                  ", not 9994");
  }
}

// Lets go of the pages of a mapped input behind a walk that never goes back.
class PageReleaser {
 public:
  PageReleaser(Bytes file, bool mapped) : file_(file), mapped_(mapped) {}

  void passed(std::uint64_t offset) {
    if (mapped_ && offset - released_ >= kReleaseStep) {
      const std::uint64_t upTo = offset & ~std::uint64_t{kPageSize - 1};
      platform::releaseReadPages(file_.data() + released_, upTo - released_);
      released_ = upTo;
    }
  }

 private:
  Bytes file_;
  bool mapped_;
  std::uint64_t released_ = 0;
};

std::string shown(double value) {
  char text[kMaxGeneralChars];
  return std::string(text, writeGeneral6(text, value));
}

// A side as the reason gives it: as the grid places it, whole pixels cut
// short or its decimals rounded; %g where a number no document holds is
// too long to show whole.
std::string sideText(double side, const PixelGrid& grid) {
  if (!(std::fabs(side) < 1e15)) return shown(side);
  char text[32];
  const int decimals = grid.truncates() ? 0 : grid.decimals();
  char* end = std::to_chars(text, text + sizeof text, grid.truncates() ? std::trunc(side) : side,
                            std::chars_format::fixed, decimals).ptr;
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  return std::string(text, end);
}

// Throws Failure for a document whose sides it cannot hold on `grid`: they
// would wrap in the document and in its coordinates.
void checkSize(const DocumentSize& size, const PixelGrid& grid) {
  if (grid.holdsSide(size.width) && grid.holdsSide(size.height)) return;
  std::string why = "the document would be " + sideText(size.width, grid) + " x " +
                    sideText(size.height, grid) + " pixels";
  if (std::isnan(size.width) || std::isnan(size.height)) {
    why += ": the map's box or the scale is not a number";
  } else {
    why += ", more than a document can hold (";
    if (!grid.truncates()) why += "at -precision=" + std::to_string(grid.decimals()) + " ";
    why += "a side is " + sideText(grid.largestSide(), grid) + " at most)";
  }
  throw Failure(why);
}

// The bounds that one record adds to the projected map: a Box, or
// RangeBounds for a batch of records.
template <class Bounds>
void surveyRecord(const ShapeRecord& record, MapGeometry& geometry, std::vector<Point>& points,
                  PartList& parts, Bounds& bounds) {
  const std::optional<std::int32_t> type = shapeType(record);
  if (!type) return;
  Point mapped;
  switch (shapeKind(*type)) {
    case ShapeKind::Point:
      if (std::optional<Point> p = firstPoint(record);
          p && geometry.mapPoint(*p, mapped)) {
        bounds.extend(mapped);
      }
      return;
    case ShapeKind::MultiPoint:
      if (std::optional<MultiPointRecord> multi = MultiPointRecord::read(record)) {
        for (std::int32_t i = 0; i < multi->pointCount(); ++i) {
          const Point p = multi->point(i);
          if (geometry.mapPoint(p, mapped)) bounds.extend(mapped);
        }
      }
      return;
    case ShapeKind::PolyLine:
    case ShapeKind::Polygon: {
      std::optional<PolyRecord> poly = PolyRecord::read(record);
      if (!poly) return;
      const bool ring = shapeKind(*type) == ShapeKind::Polygon;
      for (std::int32_t i = 0; i < poly->partCount(); ++i) {
        const PolyRecord::Points part = poly->part(i);
        const std::int32_t count = part.count;
        if (count < 2) continue;
        const std::uint8_t* p = part.first;
        points.clear();
        for (std::int32_t k = 0; k < count; ++k, p += 16) {
          points.push_back({loadDouble(p), loadDouble(p + 8)});
        }
        parts.clear();
        geometry.addPart(points, ring, false, parts);
        for (std::size_t j = 0; j < parts.partCount(); ++j) {
          for (Point q : parts.part(j)) bounds.extend(q);
        }
      }
      return;
    }
    case ShapeKind::None: return;
  }
}

// The table and the thematic styles worked out over it, before the first
// element; a Failure when the options cannot be met. The theme reads the
// table the attribute options read, when they do, and otherwise one of its
// own, kept in `own`.
void prepareTheme(const ConversionInputs& inputs, const ConversionRequest& request, std::int32_t shapeType,
                  const RecordAttributes* attributes, unsigned threads, std::optional<AttributeTable>& own,
                  std::optional<ThematicStyle>& theme, Diagnostics& diagnostics) {
  const ThemeOptions& options = request.theme;
  if (!options.wanted()) return;
  std::vector<std::string> warnings;
  const AttributeTable* table = attributes != nullptr ? &attributes->table : nullptr;
  if (table == nullptr && options.needsTable() && !inputs.table.empty()) {
    std::optional<std::string_view> encoding;
    if (request.attributes.encoding) encoding = *request.attributes.encoding;
    try {
      own = readDecodedTable(inputs.table, encoding, inputs.tableCodePage, warnings);
    } catch (const Failure& failure) {
      throw Failure(quoted(request.input.dbfPath) + ": " + failure.what());
    }
    table = &*own;
  }
  // The warnings found before a failure come before its reason.
  auto tell = [&] {
    for (const std::string& line : warnings) diagnostics.warn(WarningKind::Option, line);
  };
  // With attribute options every record keeps its element, a circle of no
  // size included.
  try {
    theme = ThematicStyle::prepare(options, table, shapeType, attributes != nullptr, warnings, threads);
  } catch (const Failure&) {
    tell();
    throw;
  }
  tell();
}

RenderOutcome renderRecord(RecordRenderer& renderer, const ShapeRecord& record, BlockWriter& sink,
                           const ThematicStyle* theme) {
  if (theme) {
    const ElementTheme style = theme->forRecord(record.number - 1);
    return renderer.render(record, sink, &style);
  }
  return renderer.render(record, sink);
}

void renderInFileOrder(RecordWalker& walker, RecordRenderer& renderer, BlockWriter& sink, PageReleaser pages,
                       const ThematicStyle* theme, WalkReport& report) {
  ShapeRecord record;
  while (walker.next(record)) {
    report.counts.count(renderRecord(renderer, record, sink, theme));
    pages.passed(record.offset);
    report.passed(record.offset);
  }
  report.counts.passedOver(walker.recordsPassedOver());
}

// Records drawn a batch at a time of the drawing order.
constexpr std::size_t kRecordsPerDrawingBatch = 16384;

// A batch's output is kept up to this size; a larger one waits for its
// turn and is written as it is made.
constexpr std::size_t kBatchOutputLimit = 4u << 20;

// What every thread renders with.
struct RenderSettings {
  const ViewTransform& view;
  const MapSettings& map;
  const PixelGrid& grid;
  const ThematicStyle* theme;
  const RecordAttributes* attributes;
};

struct BatchOutput {
  std::string bytes;
  WarningLog warnings;
  AttributeNotes notes;
  ConversionStats stats;
};

// What one thread keeps from batch to batch.
struct BatchWorker {
  explicit BatchWorker(const RenderSettings& settings)
      : renderer(settings.view, settings.map, settings.grid, warnings, settings.attributes) {}
  WarningLog warnings;
  RecordRenderer renderer;
  BatchBlockWriter writer;
};

// One batch on its thread: the elements draw(renderer, writer, warnings,
// stats) writes go to the batch's output, or past kBatchOutputLimit straight to
// the sink in the batch's turn; its warnings and notes are kept beside.
template <class Draw>
void renderBatch(BatchContext& context, std::vector<std::unique_ptr<BatchWorker>>& workers,
                 const RenderSettings& settings, BlockWriter& sink, BatchOutput& output, Draw&& draw) {
  std::unique_ptr<BatchWorker>& worker = workers[context.worker()];
  if (!worker) worker = std::make_unique<BatchWorker>(settings);
  output.bytes.clear();
  worker->warnings.clear();
  worker->writer.begin(output.bytes, kBatchOutputLimit, [&]() -> BlockWriter* {
    return context.takeTurn() ? &sink : nullptr;
  });
  output.stats = {};
  draw(worker->renderer, worker->writer, worker->warnings, output.stats);
  worker->writer.flushAll();
  output.warnings.swap(worker->warnings);
  output.notes = worker->renderer.takeAttributeNotes();
}

void mergeBatch(BatchOutput& output, BlockWriter& sink, Diagnostics& diagnostics, AttributeNotes& notes,
                WalkReport& report) {
  if (!output.bytes.empty()) sink.passThrough(output.bytes.data(), output.bytes.size());
  output.warnings.replay(diagnostics);
  notes.merge(output.notes);
  report.counts += output.stats;
}

// The records in batches on several threads, each into its own output;
// the outputs, their warnings and their attribute notes join in record
// order.
void renderInBatches(const ConversionInputs& inputs, const RenderSettings& settings,
                     const BatchPlan& plan, BlockWriter& sink, Diagnostics& diagnostics,
                     AttributeNotes& notes, WalkReport& report) {
  std::vector<std::unique_ptr<BatchWorker>> workers(plan.threads);
  PageReleaser pages(inputs.mainFile, inputs.mainFileMapped);
  forEachRecordBatch<BatchOutput>(
      BatchInput{inputs.mainFile, inputs.index}, plan,
      [&](BatchContext& context, BatchOutput& output) {
        renderBatch(context, workers, settings, sink, output,
                    [&](RecordRenderer& renderer, BlockWriter& writer, WarningLog& warnings,
                        ConversionStats& stats) {
                      BatchWalker walker(inputs.mainFile, warnings, inputs.index, context.batch());
                      ShapeRecord record;
                      while (walker.next(record) && !context.stopped()) {
                        stats.count(renderRecord(renderer, record, writer, settings.theme));
                      }
                      stats.passedOver(walker.recordsPassedOver());
                    });
      },
      [&](const RecordBatch& batch, BatchOutput& output) {
        mergeBatch(output, sink, diagnostics, notes, report);
        if (batch.end != UINT64_MAX) {
          pages.passed(batch.end);
          report.passed(batch.end);
        }
      });
}

// The records of a walk, in the runs the walk gathered them in.
struct GatheredRecords {
  std::vector<std::vector<ShapeRecord>> runs;
  std::size_t count = 0;
};

// The records of a walk in the order proportional circles are drawn in:
// those with a row by the theme's order over the rows, then those past the
// table's rows, in file order. Their places are set in that order in a loop
// of its own, whose reads from far apart overlap, rather than one by one as
// they are drawn.
class DrawingOrder {
 public:
  DrawingOrder(GatheredRecords gathered, const std::vector<std::uint32_t>& order, unsigned threads)
      : gathered_(std::move(gathered)) {
    const std::vector<std::vector<ShapeRecord>>& runs = gathered_.runs;
    std::vector<std::size_t> runStart(runs.size() + 1, 0);
    for (std::size_t r = 0; r < runs.size(); ++r) runStart[r + 1] = runStart[r] + runs[r].size();
    // Every record in walk order; whether record n is the n-th of the walk,
    // as it is unless the walk skipped some; those past the table's rows.
    platform::FilledVector<const ShapeRecord*> all(gathered_.count);
    std::vector<std::vector<const ShapeRecord*>> restOfRun(runs.size());
    std::vector<char> nthInRun(runs.size(), 1);
    platform::forEachRange(threads, runs.size(), 1, [&](std::size_t, std::size_t first, std::size_t last) {
      for (std::size_t r = first; r < last; ++r) {
        for (std::size_t j = 0; j < runs[r].size(); ++j) {
          const ShapeRecord& record = runs[r][j];
          all[runStart[r] + j] = &record;
          if (record.number != runStart[r] + j + 1) nthInRun[r] = 0;
          if (record.number - 1 >= order.size()) restOfRun[r].push_back(&record);
        }
      }
    });
    const bool nth = std::all_of(nthInRun.begin(), nthInRun.end(), [](char c) { return c != 0; });
    std::size_t restCount = 0;
    for (const auto& rest : restOfRun) restCount += rest.size();
    // Where two records claim a row, the later one has it.
    std::vector<const ShapeRecord*> recordOfRow;
    if (!nth) {
      recordOfRow.assign(order.size(), nullptr);
      for (const ShapeRecord* record : all) {
        if (record->number - 1 < recordOfRow.size()) recordOfRow[static_cast<std::size_t>(record->number - 1)] = record;
      }
    }
    drawn_.resize(order.size() + restCount);
    platform::forEachRange(threads, order.size(), kRecordsPerDrawingBatch,
                           [&](std::size_t, std::size_t begin, std::size_t end) {
                             for (std::size_t k = begin; k < end; ++k) {
                               const std::uint32_t row = order[k];
                               place(k, !nth ? recordOfRow[row] : row < all.size() ? all[row] : nullptr);
                             }
                           });
    std::size_t k = order.size();
    for (const auto& rest : restOfRun) {
      for (const ShapeRecord* record : rest) place(k++, record);
    }
  }
  std::size_t size() const { return drawn_.size(); }
  // The record at `position` in drawing order; none for a row no record has.
  std::optional<ShapeRecord> at(std::size_t position) const {
    const Placed& p = drawn_[position];
    if (p.data == nullptr) return std::nullopt;
    return ShapeRecord{Bytes(p.data, p.size), p.offset, p.number};
  }
  // Asks for the bytes and the style of the record some records ahead of
  // drawing it.
  void prefetch(std::size_t position, const ThematicStyle& theme) const {
    if (position + kPrefetchAhead >= drawn_.size()) return;
    const Placed& p = drawn_[position + kPrefetchAhead];
    if (p.data == nullptr) return;
    __builtin_prefetch(p.data);
    theme.prefetch(p.number - 1);
  }

 private:
  static constexpr std::size_t kPrefetchAhead = 16;
  // A record's place, trivial so that the array of them is first written by
  // the threads that fill it.
  struct Placed {
    const std::uint8_t* data;
    std::size_t size;
    std::uint64_t offset;
    std::uint64_t number;
  };
  void place(std::size_t k, const ShapeRecord* record) {
    drawn_[k] = record ? Placed{record->bytes.data(), record->bytes.size(), record->offset, record->number}
                       : Placed{nullptr, 0, 0, 0};
  }

  GatheredRecords gathered_;
  platform::FilledVector<Placed> drawn_;
};

GatheredRecords gatherRecords(RecordWalker& walker, const ThematicStyle& theme, WalkReport& report) {
  GatheredRecords gathered;
  std::vector<ShapeRecord>& records = gathered.runs.emplace_back();
  records.reserve(theme.drawingOrder()->size());  // a record a row, as a rule
  ShapeRecord record;
  while (walker.next(record)) {
    records.push_back(record);
    report.passed(record.offset);
  }
  report.counts.passedOver(walker.recordsPassedOver());
  gathered.count = records.size();
  return gathered;
}

// The same in batches on several threads, each batch's records a run; the
// walks' warnings join in record order.
GatheredRecords gatherInBatches(const ConversionInputs& inputs, unsigned threads, Diagnostics& diagnostics,
                                WalkReport& report) {
  struct Batch {
    std::vector<ShapeRecord> records;
    WarningLog warnings;
    std::uint64_t passedOver = 0;
  };
  GatheredRecords gathered;
  forEachRecordBatch<Batch>(
      BatchInput{inputs.mainFile, inputs.index}, planBatches(threads, inputs.mainFile.size()),
      [&](BatchContext& context, Batch& batch) {
        batch.records.clear();
        batch.warnings.clear();
        BatchWalker walker(inputs.mainFile, batch.warnings, inputs.index, context.batch());
        ShapeRecord record;
        while (walker.next(record) && !context.stopped()) batch.records.push_back(record);
        batch.passedOver = walker.recordsPassedOver();
      },
      [&](const RecordBatch& range, Batch& batch) {
        gathered.count += batch.records.size();
        gathered.runs.push_back(std::move(batch.records));
        batch.warnings.replay(diagnostics);
        report.counts.passedOver(batch.passedOver);
        if (range.end != UINT64_MAX) report.passed(range.end);
      });
  return gathered;
}

// Proportional circles, largest first: the walk gathers the records, then
// they are drawn in the order the pre-pass worked out over the rows.
void renderInDrawingOrder(RecordWalker& walker, RecordRenderer& renderer, BlockWriter& sink,
                          const ThematicStyle& theme, WalkReport& report) {
  const DrawingOrder order(gatherRecords(walker, theme, report), *theme.drawingOrder(), 1);
  for (std::size_t k = 0; k < order.size(); ++k) {
    order.prefetch(k, theme);
    if (const std::optional<ShapeRecord> record = order.at(k)) {
      report.counts.count(renderRecord(renderer, *record, sink, &theme));
    }
  }
}

// The same on several threads: runs of the drawing order are drawn apart
// and join in that order.
void renderInDrawingOrderBatches(const ConversionInputs& inputs, const RenderSettings& settings, unsigned threads,
                                 BlockWriter& sink, Diagnostics& diagnostics, AttributeNotes& notes,
                                 WalkReport& report) {
  const DrawingOrder order(gatherInBatches(inputs, threads, diagnostics, report), *settings.theme->drawingOrder(),
                           threads);
  BatchPlan plan;
  plan.threads = threads;
  std::vector<std::unique_ptr<BatchWorker>> workers(plan.threads);
  const std::size_t batches = (order.size() + kRecordsPerDrawingBatch - 1) / kRecordsPerDrawingBatch;
  forEachIndexedBatch<BatchOutput>(
      plan, batches,
      [&](BatchContext& context, BatchOutput& output) {
        renderBatch(context, workers, settings, sink, output,
                    [&](RecordRenderer& renderer, BlockWriter& writer, WarningLog&, ConversionStats& stats) {
                      const std::size_t first = static_cast<std::size_t>(context.batch().index) * kRecordsPerDrawingBatch;
                      const std::size_t last = std::min(first + kRecordsPerDrawingBatch, order.size());
                      for (std::size_t k = first; k < last && !context.stopped(); ++k) {
                        order.prefetch(k, *settings.theme);
                        if (const std::optional<ShapeRecord> record = order.at(k)) {
                          stats.count(renderRecord(renderer, *record, writer, settings.theme));
                        }
                      }
                    });
      },
      [&](const RecordBatch&, BatchOutput& output) { mergeBatch(output, sink, diagnostics, notes, report); });
}

// What a walk surveying records keeps from record to record.
struct RecordSurveyor {
  explicit RecordSurveyor(const MapSettings& map) : geometry(map) {}
  MapGeometry geometry;
  std::vector<Point> points;
  PartList parts;
  NullWarningSink quiet;  // the drawing pass tells of damaged records
};

void surveyInBatches(const ConversionInputs& inputs, const MapSettings& map, const BatchPlan& plan,
                     PageReleaser& pages, Box& bounds) {
  std::vector<std::unique_ptr<RecordSurveyor>> surveyors(plan.threads);
  forEachRecordBatch<RangeBounds>(
      BatchInput{inputs.mainFile, inputs.index}, plan,
      [&](BatchContext& context, RangeBounds& range) {
        std::unique_ptr<RecordSurveyor>& surveyor = surveyors[context.worker()];
        if (!surveyor) surveyor = std::make_unique<RecordSurveyor>(map);
        range = {};
        BatchWalker walker(inputs.mainFile, surveyor->quiet, inputs.index, context.batch());
        ShapeRecord record;
        while (walker.next(record) && !context.stopped()) {
          surveyRecord(record, surveyor->geometry, surveyor->points, surveyor->parts, range);
        }
      },
      [&](const RecordBatch& batch, const RangeBounds& range) {
        range.appendTo(bounds);
        if (batch.end != UINT64_MAX) pages.passed(batch.end);
      });
}

}  // namespace

MapSettings resolveMapSettings(const ConversionInputs& inputs, const ConversionRequest& request) {
  const MapRequest& asked = request.map;
  MapSettings settings;
  settings.clip = asked.bbox;
  if (asked.projection.kind == ProjectionKind::None) return settings;

  // Degrees or nothing: reprojecting projected data takes a datum library.
  const std::string& shp = request.input.shpPath;
  const Box header = boundingBox(inputs.mainFile);
  const char* advice = "; -proj needs longitude and latitude in degrees";
  if (inputs.coordinateSystem) {
    const Bytes prj = *inputs.coordinateSystem;
    const CoordinateSystemHead head = readCoordinateSystemHead(
        std::string_view(reinterpret_cast<const char*>(prj.data()), prj.size()));
    if (head.kind == CoordinateSystemKind::Projected) {
      throw Failure(quoted(request.input.prjPath) + " says the data is already projected: " +
                    head.keyword + " \"" + head.name + "\"" + advice);
    }
    if (head.kind != CoordinateSystemKind::Geographic) {
      throw Failure(quoted(request.input.prjPath) + " is not a GEOGCS, it begins with '" +
                    head.keyword + "'" + advice);
    }
    constexpr double kRadiansPerDegree = 0.017453292519943295;
    if (head.radiansPerUnit != 0 && std::fabs(head.radiansPerUnit / kRadiansPerDegree - 1) > 1e-6) {
      throw Failure(quoted(request.input.prjPath) + " gives angles in " + head.unitName + " (" +
                    shown(head.radiansPerUnit) + " radians), not degrees" + advice);
    }
    if (head.primeMeridian != 0) {
      throw Failure(quoted(request.input.prjPath) + " counts longitudes from " +
                    head.primeMeridianName + " (" + shown(head.primeMeridian) +
                    "), not from Greenwich" + advice);
    }
  } else if (!(header.xMin >= -180 && header.xMax <= 180 && header.yMin >= -90 &&
               header.yMax <= 90)) {
    throw Failure(quoted(shp) + " has no .prj and its box (" + shown(header.xMin) + ", " +
                  shown(header.yMin) + ") to (" + shown(header.xMax) + ", " +
                  shown(header.yMax) + ") is not within -180 to 180, -90 to 90" + advice);
  }
  // The defaults fit what is shown: the zoom box, or the data's box.
  const Box fit = asked.bbox ? *asked.bbox : header;
  settings.projection = Projection(asked.projection.kind, resolveParams(asked.projection, fit));
  return settings;
}

RecordSurvey surveyRecords(const ConversionInputs& inputs, const ConversionRequest& request,
                           const MapSettings& map) {
  const Box header = boundingBox(inputs.mainFile);
  if (!request.map.bbox && map.projection.kind() == ProjectionKind::None) return {header};
  // Nothing on the map frames the zero box.
  auto framed = [](const Box& b) { return b.empty() ? Box{} : b; };
  if (request.map.bbox) return {framed(projectedBoxBounds(*request.map.bbox, map.projection))};

  // The projected records, one pass over the mapping; on several threads,
  // batches of records surveyed apart and appended in record order.
  Box bounds = Box::none();
  PageReleaser pages(inputs.mainFile, inputs.mainFileMapped);  // memory stays flat here too
  const std::uint64_t size = inputs.mainFile.size();
  if (const unsigned threads = threadsFor(request.run.threads, size); threads > 1) {
    surveyInBatches(inputs, map, planBatches(threads, size), pages, bounds);
  } else {
    RecordSurveyor surveyor(map);
    RecordWalker walker(inputs.mainFile, surveyor.quiet, inputs.index);
    ShapeRecord record;
    while (walker.next(record)) {
      surveyRecord(record, surveyor.geometry, surveyor.points, surveyor.parts, bounds);
      pages.passed(record.offset);
    }
  }
  if (bounds.empty()) bounds = projectedBoxBounds(header, map.projection);
  return {framed(bounds)};
}

void convertShapefile(const ConversionInputs& inputs, const ConversionRequest& request,
                      BlockWriter& sink, Diagnostics& diagnostics, ConversionStats* stats,
                      ProgressSink* progress) {
  const Bytes file = inputs.mainFile;
  checkHeader(file, request.input.shpPath);
  const MapSettings map = resolveMapSettings(inputs, request);
  const RecordSurvey survey = surveyRecords(inputs, request, map);
  DocumentSize size;
  const ViewTransform view = computeView(survey.bounds, request.view, marginFor(file, request), &size);
  const PixelGrid grid(request.map.precision.value_or(-1));
  checkSize(size, grid);

  const unsigned threads = threadsFor(request.run.threads, file.size());
  std::unique_ptr<RecordAttributes> attributes;
  if (request.attributes.wanted()) {
    std::vector<std::string> warnings;
    auto tell = [&] {
      for (const std::string& warning : warnings) {
        diagnostics.warn(WarningKind::Table, quoted(request.input.dbfPath) + ": " + warning);
      }
    };
    try {
      attributes = RecordAttributes::prepare(inputs.table, inputs.tableCodePage, request.attributes,
                                             warnings, threads);
    } catch (const Failure& failure) {
      tell();
      throw Failure(quoted(request.input.dbfPath) + ": " + failure.what());
    }
    tell();
  }
  std::optional<AttributeTable> themeTable;
  std::optional<ThematicStyle> theme;
  prepareTheme(inputs, request, fileShapeType(file), attributes.get(), threads, themeTable, theme,
               diagnostics);

  LegendPlacement legend;
  if (theme) {
    legend = placeLegend(theme->legend(), view.width, view.height);
    // The legend's coordinates are not on the map's grid: whole pixels.
    checkSize({legend.documentWidth, legend.documentHeight}, PixelGrid());
  }
  WalkReport report(file.size(), progress);
  SvgDocumentWriter document(sink, view, request.document,
                             theme ? static_cast<std::int32_t>(legend.documentWidth) : -1,
                             theme ? static_cast<std::int32_t>(legend.documentHeight) : -1);
  if (request.map.any()) document.writeMapMetadata(map, grid);
  if (theme) document.writeMarkup(styleElement(theme->classRules(), inputs.stylesheet));
  document.openGroup(request.style.styleText());
  AttributeNotes notes;
  const bool inFileOrder = !(theme && theme->drawingOrder());
  const RenderSettings settings{view, map, grid, theme ? &*theme : nullptr, attributes.get()};
  if (inFileOrder && threads > 1) {
    renderInBatches(inputs, settings, planBatches(threads, file.size()), sink, diagnostics, notes, report);
  } else if (!inFileOrder && threads > 1) {
    renderInDrawingOrderBatches(inputs, settings, threads, sink, diagnostics, notes, report);
  } else {
    RecordRenderer renderer(view, map, grid, diagnostics, attributes.get());
    RecordWalker walker(file, diagnostics, inputs.index);
    if (!inFileOrder) {
      renderInDrawingOrder(walker, renderer, sink, *theme, report);
    } else {
      renderInFileOrder(walker, renderer, sink, PageReleaser(file, inputs.mainFileMapped),
                        theme ? &*theme : nullptr, report);
    }
    notes = renderer.takeAttributeNotes();
  }
  document.closeGroup();
  if (theme && !theme->legend().empty()) {
    document.writeMarkup("\r\n");
    document.writeMarkup(legendMarkup(theme->legend(), legend.box));
  }
  document.finish();
  if (attributes) {
    for (const std::string& line : notes.lines(attributes->table.rowCount())) {
      diagnostics.warn(WarningKind::Table, quoted(request.input.dbfPath) + ": " + line);
    }
  }
  report.finished();
  ConversionStats& counts = report.counts;
  counts.outputBytes = sink.bytesPassedOn();
  if (counts.recordsRead > 0 && counts.drawn == 0) {
    diagnostics.warn(WarningKind::NothingDrawn, noneDrawn(counts));
  }
  diagnostics.finish();
  if (stats) *stats += counts;
}

}  // namespace quillmap
