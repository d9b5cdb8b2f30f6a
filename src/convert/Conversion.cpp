#include "convert/Conversion.h"

#include <algorithm>
#include <new>
#include <charconv>
#include <optional>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "convert/LabelCollection.h"
#include "convert/BorderStage.h"
#include "convert/MapSystems.h"
#include "convert/RecordBatches.h"
#include "convert/DrawnRecords.h"
#include "convert/LegendLayout.h"
#include "convert/RecordFilter.h"
#include "diag/Failure.h"
#include "diag/WarningLog.h"
#include "geometry/CoordinateSystem.h"
#include "platform/ParallelRanges.h"
#include "platform/Platform.h"
#include "shapefile/AttributeTable.h"
#include "shapefile/RecordWalker.h"
#include "shapefile/ShapeLayout.h"
#include "svg/BatchBlockWriter.h"
#include "svg/FrameMarkup.h"
#include "svg/LegendMarkup.h"
#include "svg/MergedPaths.h"
#include "svg/TitleMarkup.h"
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
  add(stats.filtered, "left out by -where");
  return "none of the " + counted(stats.recordsRead, stats.recordsRead == 1 ? "record" : "records") +
         " is drawn: " + why;
}

// The margin that keeps every stroke and circle of this file inside the
// document: circles (of the theme's largest radius) where the file holds
// points, paths otherwise.
double marginFor(Bytes file, const LayerRequest& request) {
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
  // Returns the offset from which on it has something to tell.
  std::uint64_t passed(std::uint64_t offset) {
    if (!progress_) return UINT64_MAX;
    if (offset >= next_) {
      progress_->advance(offset, total_);
      next_ = offset + step_;
    }
    return next_;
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

  // Returns the offset from which on it has pages to let go of.
  std::uint64_t passed(std::uint64_t offset) {
    if (!mapped_) return UINT64_MAX;
    if (offset - released_ >= kReleaseStep) {
      const std::uint64_t upTo = offset & ~std::uint64_t{kPageSize - 1};
      platform::releaseReadPages(file_.data() + released_, upTo - released_);
      released_ = upTo;
    }
    return released_ + kReleaseStep;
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

// Where a zoom box left every record out: the data's own box, and whether
// the box given holds it once its x and y trade places.
std::string zoomBoxAdvice(const MapRequest& map, Bytes file, const ConversionStats& stats) {
  if (!map.bbox || stats.outside == 0) return {};
  const Box data = boundingBox(file);
  const Box& zoom = *map.bbox;
  auto meets = [&data](const Box& b) {
    return b.xMin <= data.xMax && b.xMax >= data.xMin && b.yMin <= data.yMax && b.yMax >= data.yMin;
  };
  std::string advice = "; the data's box is (" + shown(data.xMin) + ", " + shown(data.yMin) + ") to (" +
                       shown(data.xMax) + ", " + shown(data.yMax) + ")";
  if (!meets(zoom) && meets(Box{zoom.yMin, zoom.xMin, zoom.yMax, zoom.xMax})) {
    advice += ": -bbox is xmin,ymin,xmax,ymax, and its x and y look swapped";
  }
  return advice;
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

// The bounds that one record adds to the projected map, kept for its batch.
void surveyRecord(const ShapeRecord& record, MapGeometry& geometry, std::vector<Point>& points,
                  PartList& parts, RangeBounds& bounds) {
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
void prepareTheme(const LayerInputs& inputs, const LayerRequest& request, bool stylesheet, std::int32_t shapeType,
                  const RecordAttributes* attributes, unsigned threads, std::optional<AttributeTable>& own,
                  std::optional<ThematicStyle>& theme, WarningSink& diagnostics, const RowSelection* selection,
                  const TableJoin* join) {
  const ThemeOptions& options = request.theme;
  if (!options.wanted() && !stylesheet) return;
  std::vector<std::string> warnings;
  const AttributeTable* table = attributes != nullptr ? &attributes->table : nullptr;
  if (table == nullptr && options.needsTable() && !inputs.table.empty()) {
    std::optional<std::string_view> encoding;
    if (request.attributes.encoding) encoding = *request.attributes.encoding;
    try {
      own = readDecodedTable(inputs.table, encoding, inputs.tableCodePage, warnings, join);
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
    theme = ThematicStyle::prepare(options, table, shapeType, attributes != nullptr, warnings, threads, selection);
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

// Records drawn a batch at a time of the drawing order.
constexpr std::size_t kRecordsPerDrawingBatch = 16384;

// A batch's output is kept up to this size; a larger one waits for its
// turn and is written as it is made.
constexpr std::size_t kBatchOutputLimit = 4u << 20;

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

// A batch's warnings: kept for its merge, or told as they come by a batch
// that is the writer's from its start.
class BatchWarnings final : public WarningSink {
 public:
  void begin(WarningSink* through) {
    kept.clear();
    through_ = through;
  }
  void warn(WarningKind kind, std::string_view message) override {
    if (through_) {
      through_->warn(kind, message);
    } else {
      kept.warn(kind, message);
    }
  }

  WarningLog kept;

 private:
  WarningSink* through_ = nullptr;
};

// What the writer does as a walk goes on: tells the warnings of the walk
// and of the stage, counts the records the walk steps over, tells the
// progress and lets the pages behind the walk go. Each null for none.
class Trail {
 public:
  Trail(WarningSink* told, WalkReport* counted, PageReleaser* pages)
      : warnings(told), report(counted), pages_(pages) {}

  // Asked at every record the writer walks: a comparison, as a rule.
  void passed(std::uint64_t offset) {
    if (offset >= due_) tell(offset);
  }

  WarningSink* const warnings;
  WalkReport* const report;

 private:
  void tell(std::uint64_t offset) {
    due_ = UINT64_MAX;
    if (pages_) due_ = std::min(due_, pages_->passed(offset));
    if (report) due_ = std::min(due_, report->passed(offset));
  }

  PageReleaser* const pages_;
  std::uint64_t due_ = 0;  // the offset at which the next has something to do
};

// Where the records come from: the walk of the main file in file order, or
// the records such a walk gathered, in the order the theme gives. Every
// pass over the records is a stage run over a source, in batches on the
// threads (forEachRecordBatch), one thread being one worker:
//
//   Stage::Worker(stage, warnings)  once a worker; the stage's warnings go
//                                   to `warnings`, with the walk's
//   worker.begin(context, result)   for each batch, then
//   worker.add(record, result)      for each record of the batch, then
//   worker.end(result)
//   stage.merge(result)             for each batch in order, on the writer
//
// so that a step done for every record is made in one place.
class RecordSource {
 public:
  // The records in file order.
  RecordSource(const LayerInputs& inputs, unsigned threads, const RowSelection* selection = nullptr)
      : inputs_(inputs), plan_(planBatches(threads, inputs.mainFile.size())), selection_(selection) {}
  // The records of `order`, which the theme's pre-pass gave.
  RecordSource(const LayerInputs& inputs, unsigned threads, const DrawingOrder& order,
               const ThematicStyle& theme)
      : inputs_(inputs), order_(&order), theme_(&theme) {
    plan_.threads = std::max(threads, 1u);
  }

  template <class Stage>
  void run(Stage& stage, Trail& trail) const {
    using Result = typename Stage::Result;
    struct Batch {
      Result result;
      WarningLog warnings;
      std::uint64_t passedOver = 0;
      std::uint64_t filteredOut = 0;
    };
    struct Kept {
      explicit Kept(Stage& stage) : worker(stage, warnings) {}
      BatchWarnings warnings;
      typename Stage::Worker worker;
    };
    std::vector<std::unique_ptr<Kept>> workers(plan_.threads);
    const BatchInput input = order_ ? BatchInput::counted((order_->size() + kRecordsPerDrawingBatch - 1) /
                                                          kRecordsPerDrawingBatch)
                                    : BatchInput(inputs_.mainFile, inputs_.index);
    forEachRecordBatch<Batch>(
        input, plan_,
        [&](BatchContext& context, Batch& batch) {
          if (!workers[context.worker()]) workers[context.worker()] = std::make_unique<Kept>(stage);
          Kept& kept = *workers[context.worker()];
          typename Stage::Worker& worker = kept.worker;
          Result& result = batch.result;
          kept.warnings.begin(context.holdsTurn() ? trail.warnings : nullptr);
          worker.begin(context, result);
          batch.filteredOut = 0;  // a batch's slot is used again
          batch.passedOver = forEachRecord(context, trail, kept.warnings, batch.filteredOut,
                                           [&worker, &result](const ShapeRecord& record) { worker.add(record, result); });
          worker.end(result);
          batch.warnings.swap(kept.warnings.kept);
        },
        [&](const RecordBatch& range, Batch& batch) {
          stage.merge(batch.result);
          if (trail.warnings) batch.warnings.replay(*trail.warnings);
          if (trail.report) trail.report->counts.passedOver(batch.passedOver);
          if (trail.report) trail.report->counts.filteredOut(batch.filteredOut);
          if (!order_ && range.end != UINT64_MAX) trail.passed(range.end);
        });
  }

 private:
  // Calls add(record) for each record of the batch and returns how many
  // records the walk stepped over; those the filter leaves out are counted
  // in `filtered`. A batch that is the writer's tells the trail of each
  // record as it goes.
  template <class Add>
  std::uint64_t forEachRecord(BatchContext& context, Trail& trail, WarningSink& warnings, std::uint64_t& filtered,
                              Add&& add) const {
    if (order_) {
      const std::size_t first = static_cast<std::size_t>(context.batch().index) * kRecordsPerDrawingBatch;
      const std::size_t last = std::min(first + kRecordsPerDrawingBatch, order_->size());
      for (std::size_t k = first; k < last && !context.stopped(); ++k) {
        order_->prefetch(k, *theme_);
        if (const std::optional<ShapeRecord> record = order_->at(k)) add(*record);
      }
      return 0;
    }
    NullWarningSink quiet;  // a stage that tells nothing: a later one tells of damaged records
    BatchWalker walker(inputs_.mainFile, trail.warnings ? warnings : quiet, inputs_.index, context.batch());
    ShapeRecord record;
    while (walker.next(record) && !context.stopped()) {
      if (selection_ && !selection_->keeps(record.number - 1)) {
        ++filtered;
      } else {
        add(record);
      }
      if (context.holdsTurn()) trail.passed(record.offset);
    }
    return walker.recordsPassedOver();
  }

  const LayerInputs& inputs_;
  BatchPlan plan_;
  const DrawingOrder* order_ = nullptr;
  const ThematicStyle* theme_ = nullptr;
  const RowSelection* selection_ = nullptr;
};

// The survey: the bounds of the projected records, batches surveyed apart
// and appended in record order.
class SurveyStage {
 public:
  using Result = RangeBounds;
  SurveyStage(const MapSettings& map, Box& bounds) : map_(map), bounds_(bounds) {}

  class Worker {
   public:
    Worker(const SurveyStage& stage, WarningSink&)
        : geometry_(stage.map_), recordBoxes_(!geometry_.transforms()) {}
    void begin(BatchContext&, RangeBounds& range) { range = {}; }
    void add(const ShapeRecord& record, RangeBounds& range) {
      // In the input's own coordinates a record's box is its bounds, as
      // the header's box is the file's.
      if (recordBoxes_) {
        if (const std::optional<Box> b = box(record)) {
          range.extend({b->xMin, b->yMin});
          range.extend({b->xMax, b->yMax});
          return;
        }
      }
      surveyRecord(record, geometry_, points_, parts_, range);
    }
    void end(RangeBounds&) {}

   private:
    MapGeometry geometry_;
    bool recordBoxes_;
    std::vector<Point> points_;
    PartList parts_;
  };

  void merge(const RangeBounds& range) { range.appendTo(bounds_); }

 private:
  const MapSettings& map_;
  Box& bounds_;
};

// The theme's pre-pass over the records for the drawing order: the walk
// gathers them, each batch's a run.
class GatherStage {
 public:
  using Result = std::vector<ShapeRecord>;
  GatherStage(GatheredRecords& gathered, std::size_t rows) : gathered_(gathered), rows_(rows) {}

  struct Worker {
    Worker(const GatherStage& stage, WarningSink&) : rows(stage.rows_) {}
    void begin(BatchContext& context, Result& records) {
      records.clear();
      // The whole walk in one batch: a record a row, as a rule.
      if (context.batch().index == 0 && context.batch().end == UINT64_MAX) records.reserve(rows);
    }
    void add(const ShapeRecord& record, Result& records) { records.push_back(record); }
    void end(Result&) {}
    std::size_t rows;
  };

  void merge(Result& records) {
    gathered_.count += records.size();
    gathered_.runs.push_back(std::move(records));
  }

 private:
  GatheredRecords& gathered_;
  std::size_t rows_;
};

// What every worker draws with.
struct RenderSettings {
  const ViewTransform& view;
  const MapSettings& map;
  const PixelGrid& grid;
  const ThematicStyle* theme;
  const RecordAttributes* attributes;
  const SimplifyOptions& simplify;
  const JunctionSet* junctions;  // null without -topology=1
  // -merge: the paths of each style gathered here, written after the records.
  MergedPaths* merged = nullptr;
  // Where the drawn records' labels and circles go; null for nowhere.
  const LabelWalk* labels = nullptr;
  LabelLayer* collected = nullptr;
};

// The drawing: each record's element goes to the batch's output, or past
// kBatchOutputLimit, or while the batch is the writer's, straight to the
// sink; the outputs, their attribute notes and their counts join in order.
class DrawStage {
 public:
  struct Result {
    std::string bytes;
    AttributeNotes notes;
    ConversionStats stats;
    MergedPaths paths;
    LabelLayer labels;
  };
  DrawStage(const RenderSettings& settings, BlockWriter& sink, AttributeNotes& notes, ConversionStats& counts)
      : settings_(settings), sink_(sink), notes_(notes), counts_(counts) {}

  class Worker {
   public:
    Worker(const DrawStage& stage, WarningSink& warnings)
        : stage_(stage),
          theme_(stage.settings_.theme),
          renderer_(stage.settings_.view, stage.settings_.map, stage.settings_.grid, warnings,
                    stage.settings_.attributes) {
      renderer_.setSimplification(stage.settings_.simplify, stage.settings_.junctions);
      if (stage.settings_.labels) {
        labels_.emplace(*stage.settings_.labels);
        renderer_.keepPlaced();
      }
    }
    void begin(BatchContext& context, Result& result) {
      result.bytes.clear();
      result.stats = {};
      result.paths.clear();
      renderer_.mergeInto(stage_.settings_.merged ? &result.paths : nullptr);
      writer_.begin(result.bytes, kBatchOutputLimit,
                    [&context, this]() -> BlockWriter* { return context.takeTurn() ? &stage_.sink_ : nullptr; });
      out_ = context.holdsTurn() ? &stage_.sink_ : &writer_;
    }
    void add(const ShapeRecord& record, Result& result) {
      result.stats.count(renderRecord(renderer_, record, *out_, theme_));
      if (labels_) labels_->add(record, renderer_.placed(), result.labels);
    }
    void end(Result& result) {
      writer_.flushAll();
      result.notes = renderer_.takeAttributeNotes();
    }

   private:
    const DrawStage& stage_;
    const ThematicStyle* theme_;
    RecordRenderer renderer_;
    std::optional<LabelCollector> labels_;
    BatchBlockWriter writer_;
    BlockWriter* out_ = nullptr;
  };

  void merge(Result& result) {
    if (!result.bytes.empty()) sink_.passThrough(result.bytes.data(), result.bytes.size());
    notes_.merge(result.notes);
    counts_ += result.stats;
    if (settings_.merged) settings_.merged->append(result.paths);
    if (settings_.collected) appendLabels(*settings_.collected, result.labels);
  }

 private:
  const RenderSettings& settings_;
  BlockWriter& sink_;
  AttributeNotes& notes_;
  ConversionStats& counts_;
};

// A layer's warnings: in a document of layers, each begins with the
// layer's name.
class LayerWarnings final : public WarningSink {
 public:
  LayerWarnings(WarningSink& to, const LayerRequest& layer) : to_(to), prefix_(layer.context()) {}
  void warn(WarningKind kind, std::string_view message) override {
    if (prefix_.empty()) return to_.warn(kind, message);
    to_.warn(kind, prefix_ + std::string(message));
  }
  // Runs `step`; a Failure from it is named the same way.
  template <class Step>
  void naming(Step&& step) const {
    if (prefix_.empty()) return step();
    try {
      step();
    } catch (const Failure& failure) {
      Failure named(prefix_ + failure.what(), failure.status());
      failure.later().replay(named.later());
      throw named;
    }
  }

 private:
  WarningSink& to_;
  std::string prefix_;
};

// Tells the progress of one layer's walk as a part of the walks of all.
class LayerProgress final : public ProgressSink {
 public:
  LayerProgress(ProgressSink* all, std::uint64_t before, std::uint64_t total)
      : all_(all), before_(before), total_(total) {}
  void advance(std::uint64_t done, std::uint64_t) override { all_->advance(before_ + done, total_); }

 private:
  ProgressSink* all_;
  std::uint64_t before_;
  std::uint64_t total_;
};

// The box that holds the boxes of all layers: the one layer's as it is;
// of several, those with room, or the first's when none has.
Box unionOf(const std::vector<Box>& boxes) {
  if (boxes.size() == 1) return boxes[0];
  Box all = Box::none();
  for (const Box& box : boxes) {
    if (box.empty()) continue;
    all.extend({box.xMin, box.yMin});
    all.extend({box.xMax, box.yMax});
  }
  return all.empty() ? boxes[0] : all;
}

// Throws Failure when a projection is asked of a layer whose coordinates
// are not degrees.
void checkDegrees(const LayerInputs& inputs, const LayerRequest& request, const char* advice) {
  // Degrees or nothing: reprojecting projected data takes a datum library.
  const std::string& shp = request.input.shpPath;
  const Box header = boundingBox(inputs.mainFile);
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
}

// The projection with its defaults filled in from the data's box, and the
// zoom box. Throws Failure when a projection is asked of coordinates that
// are not degrees.
MapSettings resolveMapSettings(const ConversionInputs& inputs, const ConversionRequest& request,
                               const std::vector<LayerWarnings>& told, const MapSystems& systems) {
  const MapRequest& asked = request.map;
  MapSettings settings;
  settings.clip = systems.clip;
  if (asked.projection.kind == ProjectionKind::None) {
    // Meridians and parallels drawn over other units would be a false frame.
    if (asked.frame.wanted()) {
      for (std::size_t k = 0; k < inputs.layers.size(); ++k) {
        if (systems.toDegrees[k]) continue;
        told[k].naming([&] {
          checkDegrees(inputs.layers[k], request.layers[k],
                       "; -graticule and -sphere need longitude and latitude in degrees");
        });
      }
    }
    return settings;
  }
  std::vector<Box> headers;
  for (std::size_t k = 0; k < inputs.layers.size(); ++k) {
    if (systems.reprojections[k]) {
      headers.push_back(reprojectedBox(boundingBox(inputs.layers[k].mainFile), *systems.reprojections[k]));
      continue;
    }
    if (!systems.toDegrees[k]) {
      told[k].naming([&] {
        checkDegrees(inputs.layers[k], request.layers[k], "; -proj needs longitude and latitude in degrees");
      });
    }
    headers.push_back(boundingBox(inputs.layers[k].mainFile));
  }
  // The defaults fit what is shown: the zoom box, or the data's box.
  const Box fit = settings.clip ? *settings.clip : unionOf(headers);
  settings.projection = Projection(asked.projection.kind, resolveParams(asked.projection, fit));
  return settings;
}

// The bounds of a layer's projected records, from a pass over them.
Box surveyLayer(const LayerInputs& inputs, const ConversionRequest& request, const MapSettings& map,
                const RowSelection* selection) {
  Box bounds = Box::none();
  PageReleaser pages(inputs.mainFile, inputs.mainFileMapped);  // memory stays flat here too
  SurveyStage survey(map, bounds);
  Trail trail(nullptr, nullptr, &pages);
  RecordSource(inputs, threadsFor(request.run.threads, inputs.mainFile.size()), selection).run(survey, trail);
  // A layer PROJ moves has no box of its own in the map's system.
  if (bounds.empty() && !map.reprojection) bounds = projectedBoxBounds(boundingBox(inputs.mainFile), map.projection);
  return bounds;
}

// Throws Failure when PROJ placed no point of the layers it moves and the
// others have none either: the map would have no box at all.
void checkPlaced(const std::vector<Box>& boxes, const std::vector<MapSettings>& maps) {
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    if (!boxes[k].empty() || !maps[k].reprojection) return;
  }
  throw Failure("no point of the data can be placed in the map's system: is the coordinate system (-srs=) right?");
}

// The world bounds the view frames: the headers' boxes (of a filtered
// layer, the bounds of the records it keeps); the zoom box; or, with a
// projection, the bounds of the projected records.
Box surveyBounds(const ConversionInputs& inputs, const ConversionRequest& request,
                 const std::vector<MapSettings>& maps, const std::vector<std::optional<RowSelection>>& selections) {
  std::vector<Box> boxes;
  auto selection = [&](std::size_t k) { return selections[k] ? &*selections[k] : nullptr; };
  const MapSettings& map = maps[0];
  if (!request.map.bbox && map.projection.kind() == ProjectionKind::None) {
    for (std::size_t k = 0; k < inputs.layers.size(); ++k) {
      const LayerInputs& layer = inputs.layers[k];
      // Records past the table's rows, which a table cut short leaves,
      // do not make the walk worth it; a layer PROJ moves is walked.
      const bool all = (!selections[k] || selections[k]->keepsEveryRow) && !maps[k].reprojection;
      boxes.push_back(all ? boundingBox(layer.mainFile) : surveyLayer(layer, request, maps[k], selection(k)));
    }
    checkPlaced(boxes, maps);
    return unionOf(boxes);
  }
  // Nothing on the map frames the zero box.
  auto framed = [](const Box& b) { return b.empty() ? Box{} : b; };
  if (map.clip) return framed(projectedBoxBounds(*map.clip, map.projection));
  for (std::size_t k = 0; k < inputs.layers.size(); ++k) {
    boxes.push_back(surveyLayer(inputs.layers[k], request, maps[k], selection(k)));
  }
  checkPlaced(boxes, maps);
  return framed(unionOf(boxes));
}

std::string_view textOf(Bytes bytes) {
  return text::trimBlanks(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), " \t\r\n");
}

// Layers drawn as their files give them line up only in one coordinate
// system: one warning names those whose .prj says another than the first.
void warnDifferentSystems(const ConversionInputs& inputs, const ConversionRequest& request,
                          WarningSink& diagnostics) {
  std::optional<std::size_t> first;
  std::vector<std::size_t> others;
  for (std::size_t k = 0; k < inputs.layers.size(); ++k) {
    const std::optional<Bytes>& prj = inputs.layers[k].coordinateSystem;
    if (!prj) continue;
    if (!first) {
      first = k;
    } else if (textOf(*prj) != textOf(*inputs.layers[*first].coordinateSystem)) {
      others.push_back(k);
    }
  }
  if (others.empty()) return;
  std::string names;
  for (std::size_t k : others) names += (names.empty() ? "'" : ", '") + request.layers[k].name + "'";
  diagnostics.warn(WarningKind::Option,
                   std::string(others.size() == 1 ? "layer " : "layers ") + names + (others.size() == 1 ? " has" : " have") +
                       " another coordinate system (.prj) than layer '" + request.layers[*first].name +
                       "'; each is drawn in its own coordinates, which may not line up");
}

// What a layer brings to the document, worked out before its first element.
struct PreparedLayer {
  unsigned threads = 1;
  std::unique_ptr<RecordAttributes> attributes;
  std::optional<AttributeTable> themeTable;
  std::optional<ThematicStyle> theme;
  // The records -where keeps; none for all.
  const RowSelection* selection = nullptr;
  // The -join every reading of the table applies; none for none.
  const TableJoin* join = nullptr;
  // The layer's map: its zoom box and reprojection.
  const MapSettings* map = nullptr;
  // The theme's legend, titled by the layer's name in a document of layers.
  LegendContent legend;
};

void prepareLayer(const LayerInputs& inputs, const LayerRequest& request, const ConversionRequest& document,
                  bool stylesheet, LayerWarnings& told, PreparedLayer& layer) {
  layer.threads = threadsFor(document.run.threads, inputs.mainFile.size());
  if (request.attributes.wanted()) {
    std::vector<std::string> warnings;
    auto tell = [&] {
      for (const std::string& warning : warnings) {
        told.warn(WarningKind::Table, quoted(request.input.dbfPath) + ": " + warning);
      }
    };
    try {
      layer.attributes = RecordAttributes::prepare(inputs.table, inputs.tableCodePage, request.attributes, warnings,
                                                   layer.threads, !request.theme.fillBy.empty(), layer.join);
    } catch (const Failure& failure) {
      tell();
      throw Failure(quoted(request.input.dbfPath) + ": " + failure.what());
    }
    tell();
  }
  const std::optional<RowSelection> drawn = drawnRecords(inputs, request, *layer.map, layer.selection);
  prepareTheme(inputs, request, stylesheet, fileShapeType(inputs.mainFile), layer.attributes.get(), layer.threads,
               layer.themeTable, layer.theme, told, drawn ? &*drawn : layer.selection, layer.join);
  if (layer.theme) {
    layer.legend = layer.theme->legend();
    if (!request.name.empty() && !layer.legend.empty()) {
      layer.legend.title = layer.legend.title.empty() ? request.name : request.name + ": " + layer.legend.title;
    }
  }
}

// The junctions of the layer's shared borders, from a pass over its
// records; a Failure when the search's memory cannot be had.
JunctionSet findJunctions(const LayerInputs& inputs, const PreparedLayer& layer, const MapSettings& map) {
  // A record holds 16 bytes a point at least: the file's size bounds the
  // points of a walk that is not clipped, and reserving is not touching.
  const std::uint64_t most = inputs.mainFile.size() / 16;
  BorderSearch all;
  std::size_t vertices = static_cast<std::size_t>(std::min<std::uint64_t>(most, BorderSearch::kMostVertices));
  auto refuse = [&vertices]() {
    const std::uint64_t bytes = std::uint64_t{vertices} * BorderSearch::kBytesPerVertex;
    return Failure("-topology=1 needs " + std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB for the layer's " +
                   std::to_string(vertices) + " vertices (" + std::to_string(BorderSearch::kBytesPerVertex) +
                   " bytes a vertex), which cannot be had");
  };
  try {
    all.reserve(map.clip ? 0 : vertices);
    BorderStage stage(map, all);
    PageReleaser pages(inputs.mainFile, inputs.mainFileMapped);
    Trail trail(nullptr, nullptr, &pages);
    RecordSource(inputs, layer.threads, layer.selection).run(stage, trail);
    vertices = all.vertexCount();
    if (vertices > BorderSearch::kMostVertices) throw refuse();
    return JunctionSet(all.junctions(layer.threads));
  } catch (const std::bad_alloc&) {
    vertices = std::max(vertices, all.vertexCount());
    throw refuse();
  }
}

// Draws the records of a layer into the open group, on its threads.
void drawLayer(const LayerInputs& inputs, const PreparedLayer& layer, const RenderSettings& settings,
               BlockWriter& sink, WarningSink& told, WalkReport& report, AttributeNotes& notes) {
  DrawStage draw(settings, sink, notes, report.counts);
  const ThematicStyle* theme = settings.theme;
  if (theme && theme->drawingOrder()) {
    // Proportional circles, largest first: a walk gathers the records,
    // then they are drawn in the order the pre-pass worked out over the
    // rows, and their pages are read again.
    GatheredRecords gathered;
    GatherStage gather(gathered, theme->drawingOrder()->size());
    Trail walk(&told, &report, nullptr);
    RecordSource(inputs, layer.threads, layer.selection).run(gather, walk);
    const DrawingOrder order(std::move(gathered), *theme->drawingOrder(), layer.threads);
    Trail drawing(&told, &report, nullptr);
    RecordSource(inputs, layer.threads, order, *theme).run(draw, drawing);
  } else {
    PageReleaser pages(inputs.mainFile, inputs.mainFileMapped);
    Trail walk(&told, &report, &pages);
    RecordSource(inputs, layer.threads, layer.selection).run(draw, walk);
  }
  if (settings.merged) settings.merged->write(sink);
}

}  // namespace

void convertShapefile(const ConversionInputs& inputs, const ConversionRequest& request,
                      BlockWriter& sink, Diagnostics& diagnostics, ConversionStats* stats,
                      ProgressSink* progress, std::vector<ConversionStats>* layerStats) {
  const std::size_t layerCount = request.layers.size();
  if (layerCount == 0 || inputs.layers.size() != layerCount) {
    throw Failure("the conversion has " + std::to_string(inputs.layers.size()) + " inputs for " +
                  std::to_string(layerCount) + " layers");
  }
  const bool layered = request.layered();
  std::vector<LayerWarnings> told;
  told.reserve(layerCount);
  for (const LayerRequest& layer : request.layers) told.emplace_back(diagnostics, layer);
  std::uint64_t totalBytes = 0;
  for (std::size_t k = 0; k < layerCount; ++k) {
    told[k].naming([&] { checkHeader(inputs.layers[k].mainFile, request.layers[k].input.shpPath); });
    totalBytes += inputs.layers[k].mainFile.size();
  }
  const MapSystems systems = resolveMapSystems(
      inputs, request, [&told](std::size_t k) -> WarningSink& { return told[k]; },
      [&told](std::size_t k, const std::function<void()>& step) { told[k].naming(step); });
  const MapSettings map = resolveMapSettings(inputs, request, told, systems);
  std::vector<MapSettings> layerMaps;
  for (std::size_t k = 0; k < layerCount; ++k) layerMaps.push_back(systems.forLayer(map, k));
  std::vector<LayerJoin> joins(layerCount);
  std::vector<std::optional<RowSelection>> selections(layerCount);
  for (std::size_t k = 0; k < layerCount; ++k) {
    told[k].naming([&] {
      prepareJoin(inputs.layers[k], request.layers[k],
                  threadsFor(request.run.threads, inputs.layers[k].join.size() + inputs.layers[k].table.size()),
                  told[k], joins[k]);
      selections[k] = selectRecords(inputs.layers[k], request.layers[k],
                                    threadsFor(request.run.threads, inputs.layers[k].mainFile.size()), told[k],
                                    joins[k].applied());
    });
  }
  const FrameRequest& frame = request.map.frame;
  FrameBuilder frameBuilder(map);
  PartList sphere;
  if (frame.drawsSphere()) frameBuilder.sphere(sphere);
  const Box bounds = framedBounds(surveyBounds(inputs, request, layerMaps, selections), map, sphere);
  // The largest that any layer's strokes and circles need.
  double margin = frame.drawsSphere() ? pathMargin(kSphereStrokeWidth) : 0;
  margin = std::max(margin, marginFor(inputs.layers[0].mainFile, request.layers[0]));
  for (std::size_t k = 1; k < layerCount; ++k) {
    margin = std::max(margin, marginFor(inputs.layers[k].mainFile, request.layers[k]));
  }
  DocumentSize size;
  ViewTransform view = computeView(bounds, request.view, margin, &size);
  const PixelGrid grid(request.map.precision.value_or(-1));
  checkSize(size, grid);
  const bool moves = std::any_of(layerMaps.begin(), layerMaps.end(), [](const MapSettings& m) { return m.reprojection; });
  if (layered && map.projection.kind() == ProjectionKind::None && !systems.usesProj() && !moves) {
    warnDifferentSystems(inputs, request, diagnostics);
  }

  std::vector<PreparedLayer> prepared(layerCount);
  for (std::size_t k = 0; k < layerCount; ++k) {
    if (selections[k]) prepared[k].selection = &*selections[k];
    prepared[k].join = joins[k].applied();
    prepared[k].map = &layerMaps[k];
    told[k].naming([&] {
      prepareLayer(inputs.layers[k], request.layers[k], request, !request.document.cssFile.empty(), told[k],
                   prepared[k]);
    });
  }
  if (layered) {
    // An id is the document's once: the layers' groups hold theirs first.
    std::unordered_set<std::string> taken;
    for (const LayerRequest& layer : request.layers) taken.insert(layer.name);
    for (PreparedLayer& layer : prepared) {
      if (layer.attributes) layer.attributes->repeats.settleAcrossLayers(layer.attributes->table, layer.attributes->fields, taken);
    }
  }

  // A legend asked of a map without classes or sized circles would be
  // left out without a word.
  const bool legendAsked = std::any_of(request.layers.begin(), request.layers.end(),
                                       [](const LayerRequest& layer) { return layer.theme.legend; });
  if (legendAsked && std::all_of(prepared.begin(), prepared.end(),
                                 [](const PreparedLayer& layer) { return layer.legend.empty(); })) {
    diagnostics.warn(WarningKind::Option,
                     "-legend=1 has nothing to show: a legend needs -fillby or -radiusfield");
  }

  // The legends of the thematic layers, in a column beside the map.
  std::vector<const LegendContent*> legends;
  std::vector<LayerRules> rules;
  std::vector<std::vector<ClassRule>> classRules;
  classRules.reserve(layerCount);
  for (std::size_t k = 0; k < layerCount; ++k) {
    if (!prepared[k].theme) continue;
    legends.push_back(&prepared[k].legend);
    classRules.push_back(prepared[k].theme->classRules());
    rules.push_back({request.layers[k].name, classRules.back()});
  }
  const bool themed = !legends.empty();
  LegendColumn column;
  if (themed) {
    std::vector<const RowSelection*> kept;
    for (const PreparedLayer& layer : prepared) kept.push_back(layer.selection);
    column = layOutLegends(legends, request.layers[0].theme.legendPlace, {bounds, request.view, margin}, inputs.layers,
                           kept, layerMaps, view, size, diagnostics);
    checkSize(size, grid);
    // The legend's coordinates are not on the map's grid: whole pixels.
    checkSize({column.documentWidth, column.documentHeight}, PixelGrid());
  }
  // A title band above the map and a credit band below it: the map and its
  // legends move down by the title's.
  const Box mapBox = viewBox(view);
  const DocumentOptions& dress = request.document;
  const int top = titleBand(dress.title);
  const double pageWidth = themed ? column.documentWidth : view.width;
  const double pageHeight = (themed ? column.documentHeight : view.height) + top + creditBand(dress.credit);
  if (top > 0 || !dress.credit.empty()) {
    checkSize({pageWidth, pageHeight}, PixelGrid());
    view.offsetY += top;
    for (LegendBox& box : column.boxes) box.y += top;
  }
  SvgDocumentWriter document(sink, view, request.document, static_cast<std::int32_t>(pageWidth),
                             static_cast<std::int32_t>(pageHeight), layered);
  if (request.map.any()) document.writeMapMetadata(layerMaps[0], grid);
  if (themed) document.writeMarkup(styleElementForLayers(rules, inputs.stylesheet));
  document.writeMarkup(titleMarkup(dress.title, dress.credit, static_cast<int>(pageHeight)));
  writeSphere(sink, view, grid, sphere, frame.sphereColor());
  if (frame.graticule) {
    PartList lines;
    frameBuilder.graticule(*frame.graticule, mapBox, lines);
    writeGraticule(sink, view, grid, lines);
  }

  const bool backed = request.layers[0].theme.legendPlace == LegendPlace::Inside;
  std::vector<LabelSource> labelSources(layerCount);
  for (std::size_t k = 0; k < layerCount; ++k) {
    const PreparedLayer& layer = prepared[k];
    labelSources[k] = {&inputs.layers[k], &request.layers[k], layer.theme ? &*layer.theme : nullptr,
                       layer.attributes ? &layer.attributes->table : layer.themeTable ? &*layer.themeTable : nullptr,
                       layer.join, &told[k]};
  }
  MapLabelCollection labelling(labelSources, view, grid);
  MapLabels labels;
  // Once every layer is drawn: the labels' groups.
  auto writeLabels = [&] {
    labels = labelling.place(view.width, view.height);
    if (!labels.markup.empty()) document.writeMarkup((layered ? "" : "\r\n") + labels.markup);
  };

  ConversionStats total;
  std::uint64_t before = 0;
  for (std::size_t k = 0, legend = 0; k < layerCount; ++k) {
    const LayerInputs& in = inputs.layers[k];
    const LayerRequest& asked = request.layers[k];
    const PreparedLayer& layer = prepared[k];
    LayerProgress partOfAll(progress, before, totalBytes);
    WalkReport report(in.mainFile.size(), progress == nullptr ? nullptr : layered ? &partOfAll : progress);
    before += in.mainFile.size();
    const std::u16string style = asked.style.styleText();
    if (layered) {
      document.openLayer(asked.name, style);
    } else {
      document.openGroup(style);
    }
    AttributeNotes notes;
    MergedPaths merged;
    // The search goes through the layer's map first: what it counts of
    // points it cannot place starts again for the drawing.
    JunctionSet junctions;
    if (asked.simplify.topology) told[k].naming([&] { junctions = findJunctions(in, layer, layerMaps[k]); });
    const RenderSettings settings{view,
                                  layerMaps[k],
                                  grid,
                                  layer.theme ? &*layer.theme : nullptr,
                                  layer.attributes.get(),
                                  asked.simplify,
                                  asked.simplify.topology ? &junctions : nullptr,
                                  asked.merge ? &merged : nullptr,
                                  labelling.walk(k),
                                  labelling.collected(k)};
    const Reprojection* moved = layerMaps[k].reprojection.get();
    if (moved) moved->resetUnplaced();
    drawLayer(in, layer, settings, sink, told[k], report, notes);
    // Under a zoom box, what lies far outside the system's area is off the map anyway.
    if (moved && moved->unplaced() > 0 && !layerMaps[k].clip) {
      told[k].warn(WarningKind::Option, counted(moved->unplaced(), moved->unplaced() == 1 ? "point lies" : "points lie") +
                                            " outside the map system's area of use, or PROJ cannot place them; "
                                            "the lines are cut there");
    }
    // The walk lets go in steps; its last pages go before the next layer's.
    if (layered && in.mainFileMapped) platform::releaseReadPages(in.mainFile.data(), in.mainFile.size());
    const LegendBox* box = layer.theme ? &column.boxes[legend++] : nullptr;
    if (layered) {
      if (box && !layer.legend.empty()) document.writeMarkup(legendMarkup(layer.legend, *box, true, backed));
      document.closeGroup();
      document.writeMarkup("\r\n");
    } else {
      document.closeGroup();
      if (box && !layer.legend.empty()) {
        document.writeMarkup("\r\n");
        document.writeMarkup(legendMarkup(layer.legend, *box, false, backed));
      }
      writeLabels();
      labels.countInto(0, report.counts);
      document.finish();
    }
    if (layer.attributes) {
      for (const std::string& line : notes.lines(layer.attributes->table.rowCount())) {
        told[k].warn(WarningKind::Table, quoted(asked.input.dbfPath) + ": " + line);
      }
    }
    report.finished();
    report.counts.joinMatched = joins[k].counts.matched;
    report.counts.joinUnmatched = joins[k].counts.unmatched;
    report.counts.joinUnused = joins[k].counts.unusedRows;
    const ConversionStats& counts = report.counts;
    if (counts.recordsRead > 0 && counts.drawn == 0) {
      told[k].warn(WarningKind::NothingDrawn, noneDrawn(counts) + zoomBoxAdvice(request.map, in.mainFile, counts));
    }
    diagnostics.finish();
    total += counts;
    if (layerStats) layerStats->push_back(counts);
  }
  if (layered) {
    writeLabels();
    for (std::size_t k = 0; k < layerCount; ++k) {
      labels.countInto(k, total);
      if (layerStats) labels.countInto(k, (*layerStats)[layerStats->size() - layerCount + k]);
    }
    document.finish();
  }
  total.outputBytes = sink.bytesPassedOn();
  if (stats) *stats += total;
}

}  // namespace quillmap
