// The coordinate systems and transformations of Reprojection.h, by PROJ.
#include <proj.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "diag/Failure.h"
#include "geometry/Reprojection.h"
#include "text/Ascii.h"

namespace quillmap {

namespace {

// Degrees that the area of use is widened by: data a little past a zone's
// edge (North Carolina in UTM zone 17) is drawn, the far hemisphere is not.
constexpr double kAreaMargin = 15;
// The most of a definition PROJ is given: a .prj of megabytes is no system.
constexpr std::size_t kMaxDefinition = 1u << 20;
constexpr std::size_t kMaxReasonShown = 160;

// A context of one thread, network off, its messages kept rather than
// printed.
struct Context {
  Context() : ctx(proj_context_create()) {
    proj_context_set_enable_network(ctx, 0);
    proj_log_func(ctx, this, [](void* self, int, const char* message) {
      if (message) static_cast<Context*>(self)->last = message;
    });
  }
  ~Context() { proj_context_destroy(ctx); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  // PROJ's last message, else its text for the error number.
  std::string reason() {
    std::string why = last;
    if (why.empty()) {
      const char* text = proj_context_errno_string(ctx, proj_context_errno(ctx));
      why = text ? text : "no reason given";
    }
    last.clear();
    if (why.size() > kMaxReasonShown) why = why.substr(0, kMaxReasonShown) + "...";
    return text::escapedBytes(why);
  }
  PJ_CONTEXT* ctx;
  std::string last;
};

struct Object {
  PJ* pj = nullptr;
  Object() = default;
  explicit Object(PJ* p) : pj(p) {}
  ~Object() { proj_destroy(pj); }
  Object(Object&& o) noexcept : pj(o.pj) { o.pj = nullptr; }
  Object& operator=(Object&& o) noexcept {
    std::swap(pj, o.pj);
    return *this;
  }
  explicit operator bool() const { return pj != nullptr; }
};

// The horizontal system of a bound or compound one.
Object horizontal(PJ_CONTEXT* ctx, Object crs) {
  for (int depth = 0; depth < 4 && crs; ++depth) {
    const PJ_TYPE type = proj_get_type(crs.pj);
    if (type == PJ_TYPE_BOUND_CRS) {
      crs = Object(proj_get_source_crs(ctx, crs.pj));
    } else if (type == PJ_TYPE_COMPOUND_CRS) {
      crs = Object(proj_crs_get_sub_crs(ctx, crs.pj, 0));
    } else {
      break;
    }
  }
  return crs;
}

bool isGeographic(PJ_TYPE type) {
  return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
}

}  // namespace

struct CoordinateReference::Impl {
  // The context of the thread that read it: the objects here are only
  // cloned from, under the lock.
  mutable Context context;
  mutable std::mutex lock;
  Object crs;  // horizontal
  bool geographic = false;
  std::string name;
  std::string projString;
  std::string code;
  std::optional<Box> area;
};

bool projAvailable() { return true; }

CoordinateReference CoordinateReference::read(std::string_view definition) {
  if (definition.size() > kMaxDefinition) {
    throw Failure("it is " + std::to_string(definition.size()) + " bytes long, no coordinate system");
  }
  if (definition.substr(0, 3) == "\xEF\xBB\xBF") definition.remove_prefix(3);
  std::string text(text::trimBlanks(definition, " \t\r\n"));
  if (text.find('\0') != std::string::npos) throw Failure("it holds a zero byte, no coordinate system");
  if (text.empty()) throw Failure("it is empty");
  // A PROJ string names an operation unless it says it is a system.
  if (text.front() == '+' && text.find("type=crs") == std::string::npos) text += " +type=crs";
  auto impl = std::make_shared<Impl>();
  PJ_CONTEXT* ctx = impl->context.ctx;
  Object crs(proj_create(ctx, text.c_str()));
  if (!crs) throw Failure("PROJ cannot read it: " + impl->context.reason());
  if (!proj_is_crs(crs.pj)) throw Failure("PROJ reads it as an operation, not a coordinate system");
  crs = horizontal(ctx, std::move(crs));
  if (!crs) throw Failure("PROJ finds no horizontal system in it: " + impl->context.reason());
  const PJ_TYPE type = proj_get_type(crs.pj);
  if (type != PJ_TYPE_PROJECTED_CRS && !isGeographic(type)) {
    throw Failure("it is not a geographic or projected system that PROJ can transform");
  }
  // A system without a datum (an engineering one read as projected) has
  // nowhere to go.
  Object geodetic(proj_crs_get_geodetic_crs(ctx, crs.pj));
  if (!geodetic) throw Failure("it has no datum PROJ can use: " + impl->context.reason());
  impl->geographic = isGeographic(type);
  if (const char* name = proj_get_name(crs.pj)) impl->name = text::escapedBytes(std::string_view(name).substr(0, 80));
  if (const char* proj = proj_as_proj_string(ctx, crs.pj, PJ_PROJ_5, nullptr)) impl->projString = proj;
  const char* authority = proj_get_id_auth_name(crs.pj, 0);
  const char* code = proj_get_id_code(crs.pj, 0);
  if (!authority || !code) {
    // An ESRI .prj names no code: the database may know the system.
    int* confidence = nullptr;
    PJ_OBJ_LIST* found = proj_identify(ctx, crs.pj, "EPSG", nullptr, &confidence);
    if (found && proj_list_get_count(found) > 0 && confidence && confidence[0] >= 90) {
      Object best(proj_list_get(ctx, found, 0));
      if (best) {
        const char* a = proj_get_id_auth_name(best.pj, 0);
        const char* c = proj_get_id_code(best.pj, 0);
        if (a && c) impl->code = std::string(a) + ":" + c;
        double w, s, e, n;
        if (!impl->area && proj_get_area_of_use(ctx, best.pj, &w, &s, &e, &n, nullptr) && w > -1000) {
          impl->area = Box{w, s, e, n};
        }
      }
    }
    proj_int_list_destroy(confidence);
    proj_list_destroy(found);
  } else {
    impl->code = std::string(authority) + ":" + code;
  }
  double w, s, e, n;
  if (proj_get_area_of_use(ctx, crs.pj, &w, &s, &e, &n, nullptr) && w > -1000) impl->area = Box{w, s, e, n};
  impl->context.last.clear();
  impl->crs = std::move(crs);
  CoordinateReference result;
  result.impl = std::move(impl);
  return result;
}

CoordinateReference CoordinateReference::degrees() { return read("OGC:CRS84"); }

bool CoordinateReference::geographic() const { return impl->geographic; }
const std::string& CoordinateReference::name() const { return impl->name; }
const std::string& CoordinateReference::projString() const { return impl->projString; }
const std::string& CoordinateReference::code() const { return impl->code; }
const std::optional<Box>& CoordinateReference::areaOfUse() const { return impl->area; }

bool CoordinateReference::sameAs(const CoordinateReference& other) const {
  if (impl == other.impl) return true;
  std::scoped_lock both(impl->lock, other.impl->lock);
  return proj_is_equivalent_to_with_ctx(impl->context.ctx, impl->crs.pj, other.impl->crs.pj,
                                        PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
}

// A thread's operations. With an area of use: the source to the target's
// longitude and latitude, checked there, then to the target; else straight
// to the target.
struct Operations {
  Context context;
  Object toGeodetic;
  Object toTarget;
};

struct Reprojection::Impl {
  CoordinateReference source;
  std::optional<CoordinateReference> target;
  // The target's area of use, widened: points outside it are not placed.
  std::optional<Box> area;
  std::string note;
  bool noted = false;
  // The operations made once, in a context of their own, which the workers
  // clone: making them again looks the systems up in proj.db, tens of
  // milliseconds a worker, and the workers of a pass start at once.
  std::mutex lock;
  Operations made;
  // Those of workers that ended, for the next pass's workers.
  std::vector<std::unique_ptr<Operations>> idle;
};

namespace {

// The longitude and latitude system of a system's datum.
Object geodeticOf(PJ_CONTEXT* ctx, PJ* crs) {
  Object geodetic(proj_crs_get_geodetic_crs(ctx, crs));
  return geodetic;
}

// An operation in longitude and latitude order, whatever the systems'
// axis order.
Object visualOperation(Context& context, PJ* from, PJ* to) {
  Object op(proj_create_crs_to_crs_from_pj(context.ctx, from, to, nullptr, nullptr));
  if (!op) throw Failure("PROJ finds no transformation: " + context.reason());
  Object normal(proj_normalize_for_visualization(context.ctx, op.pj));
  if (!normal) throw Failure("PROJ cannot order its axes: " + context.reason());
  return normal;
}

// The best operation PROJ knows when it needs a grid that is not here:
// what it is, and which one is taken instead.
std::string gridNote(Context& context, PJ* from, PJ* to) {
  PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(context.ctx, nullptr);
  if (!factory) return {};
  proj_operation_factory_context_set_grid_availability_use(context.ctx, factory,
                                                           PROJ_GRID_AVAILABILITY_KNOWN_AVAILABLE);
  proj_operation_factory_context_set_spatial_criterion(context.ctx, factory,
                                                       PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
  std::string note;
  PJ_OBJ_LIST* ops = proj_create_operations(context.ctx, from, to, factory);
  if (ops && proj_list_get_count(ops) > 0) {
    Object best(proj_list_get(context.ctx, ops, 0));
    if (best && !proj_coordoperation_is_instantiable(context.ctx, best.pj)) {
      const char* bestName = proj_get_name(best.pj);
      std::string taken = "a ballpark one";
      for (int i = 1; i < proj_list_get_count(ops); ++i) {
        Object other(proj_list_get(context.ctx, ops, i));
        if (other && proj_coordoperation_is_instantiable(context.ctx, other.pj)) {
          if (const char* name = proj_get_name(other.pj)) taken = "'" + std::string(name) + "'";
          break;
        }
      }
      note = "the best transformation PROJ knows, '" + std::string(bestName ? bestName : "?") +
             "', needs a grid that is not installed; it uses " + taken;
    }
  }
  proj_list_destroy(ops);
  proj_operation_factory_context_destroy(factory);
  context.last.clear();
  return note;
}

bool insideArea(const Box& a, Point p) {
  return std::isfinite(p.x) && p.y >= a.yMin && p.y <= a.yMax &&
         ((p.x >= a.xMin && p.x <= a.xMax) || (p.x + 360 >= a.xMin && p.x + 360 <= a.xMax) ||
          (p.x - 360 >= a.xMin && p.x - 360 <= a.xMax));
}

// Whether the outline of `box`, densely sampled, lies inside `area` once
// in longitude and latitude.
bool outlineInside(Context& context, PJ* from, PJ* geodetic, const Box& box, const Box& area) {
  constexpr int kSteps = 64;
  std::vector<Point> outline;
  const Point corners[5] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax},
                            {box.xMin, box.yMax}, {box.xMin, box.yMin}};
  for (int side = 0; side < 4; ++side) {
    for (int i = 0; i < kSteps; ++i) {
      const double t = double(i) / kSteps;
      outline.push_back({corners[side].x + t * (corners[side + 1].x - corners[side].x),
                         corners[side].y + t * (corners[side + 1].y - corners[side].y)});
    }
  }
  Object op = visualOperation(context, from, geodetic);
  proj_trans_generic(op.pj, PJ_FWD, &outline[0].x, sizeof(Point), outline.size(), &outline[0].y, sizeof(Point),
                     outline.size(), nullptr, 0, 0, nullptr, 0, 0);
  context.last.clear();
  return std::all_of(outline.begin(), outline.end(), [&area](Point p) { return insideArea(area, p); });
}

}  // namespace

namespace {

// The operations of Operations for `r`, in `ops`'s context.
void makeOperations(const Reprojection::Impl& r, Operations& ops) {
  Context& context = ops.context;
  Object from, to;
  {
    std::scoped_lock hold(r.source.impl->lock);
    from = Object(proj_clone(context.ctx, r.source.impl->crs.pj));
  }
  if (r.target) {
    std::scoped_lock hold(r.target->impl->lock);
    to = Object(proj_clone(context.ctx, r.target->impl->crs.pj));
  } else if (from) {
    to = geodeticOf(context.ctx, from.pj);
  }
  if (!from || !to) throw Failure("PROJ cannot copy a system: " + context.reason());
  if (r.area) {
    Object geodetic = geodeticOf(context.ctx, to.pj);
    if (!geodetic) throw Failure("PROJ finds no longitude and latitude for the map's system: " + context.reason());
    ops.toGeodetic = visualOperation(context, from.pj, geodetic.pj);
    ops.toTarget = visualOperation(context, geodetic.pj, to.pj);
  } else {
    ops.toGeodetic = visualOperation(context, from.pj, to.pj);
  }
}

}  // namespace

Reprojection::Reprojection(const CoordinateReference& source, const std::optional<CoordinateReference>& target,
                           bool checkArea, const std::optional<Box>& dataBox)
    : impl(std::make_unique<Impl>()) {
  impl->source = source;
  impl->target = target;
  if (target && checkArea && target->areaOfUse()) {
    Box a = *target->areaOfUse();
    if (a.xMin > a.xMax) a.xMax += 360;  // across the antimeridian
    a.xMin -= kAreaMargin;
    a.xMax += kAreaMargin;
    a.yMin = std::max(a.yMin - kAreaMargin, -90.0);
    a.yMax = std::min(a.yMax + kAreaMargin, 90.0);
    if (a.xMax - a.xMin < 360 || a.yMin > -90 || a.yMax < 90) impl->area = a;
  }
  // Made once here, so that a system PROJ cannot transform fails before
  // the walk.
  Object straight;
  {
    std::scoped_lock hold(source.impl->lock);
    Context& context = source.impl->context;
    PJ* from = source.impl->crs.pj;
    if (target) {
      std::scoped_lock holdTarget(target->impl->lock);
      Object to(proj_clone(context.ctx, target->impl->crs.pj));
      if (!to) throw Failure("PROJ cannot copy the map's system: " + context.reason());
      straight = visualOperation(context, from, to.pj);
      context.last.clear();
      if (impl->area && dataBox && !dataBox->empty()) {
        Object geodetic = geodeticOf(context.ctx, to.pj);
        if (geodetic && outlineInside(context, from, geodetic.pj, *dataBox, *impl->area)) impl->area.reset();
      }
    } else {
      Object to = geodeticOf(context.ctx, from);
      if (!to) throw Failure("PROJ finds no longitude and latitude for it: " + context.reason());
      straight = visualOperation(context, from, to.pj);
    }
    if (!impl->area) {
      // The workers' operation is this one.
      impl->made.toGeodetic = Object(proj_clone(impl->made.context.ctx, straight.pj));
      if (!impl->made.toGeodetic) throw Failure("PROJ cannot copy a transformation: " + context.reason());
    }
  }
  if (impl->area) makeOperations(*impl, impl->made);
}

Reprojection::~Reprojection() = default;

// Worked out when asked for: it weighs every operation PROJ knows, as long
// as making the transformation itself.
const std::string& Reprojection::note() const {
  std::scoped_lock hold(impl->lock);
  if (impl->noted || !impl->target) return impl->note;
  impl->noted = true;
  const CoordinateReference& source = impl->source;
  std::scoped_lock holdSource(source.impl->lock);
  Context& context = source.impl->context;
  std::scoped_lock holdTarget(impl->target->impl->lock);
  Object to(proj_clone(context.ctx, impl->target->impl->crs.pj));
  if (to) impl->note = gridNote(context, source.impl->crs.pj, to.pj);
  context.last.clear();
  return impl->note;
}

struct ReprojectionWorker::State {
  std::unique_ptr<Operations> ops;
  std::optional<Box> area;
};

ReprojectionWorker::ReprojectionWorker(const Reprojection& reprojection)
    : reprojection_(reprojection), state_(std::make_unique<State>()) {
  Reprojection::Impl& r = *reprojection.impl;
  state_->area = r.area;
  std::scoped_lock hold(r.lock);
  if (!r.idle.empty()) {
    state_->ops = std::move(r.idle.back());
    r.idle.pop_back();
    return;
  }
  auto ops = std::make_unique<Operations>();
  const auto copy = [&](const Object& made) {
    if (!made) return Object();
    Object own(proj_clone(ops->context.ctx, made.pj));
    if (!own) throw Failure("PROJ cannot copy a transformation for a thread: " + ops->context.reason());
    return own;
  };
  ops->toGeodetic = copy(r.made.toGeodetic);
  ops->toTarget = copy(r.made.toTarget);
  state_->ops = std::move(ops);
}

ReprojectionWorker::~ReprojectionWorker() {
  reprojection_.unplaced_ += unplaced_;
  Reprojection::Impl& r = *reprojection_.impl;
  std::scoped_lock hold(r.lock);
  r.idle.push_back(std::move(state_->ops));
}

std::size_t ReprojectionWorker::transform(std::span<Point> points) {
  if (points.empty()) return 0;
  double* x = &points[0].x;
  double* y = &points[0].y;
  const std::size_t n = points.size();
  Operations& ops = *state_->ops;
  proj_trans_generic(ops.toGeodetic.pj, PJ_FWD, x, sizeof(Point), n, y, sizeof(Point), n, nullptr, 0, 0,
                     nullptr, 0, 0);
  std::size_t lost = 0;
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (state_->area) {
    const Box& a = *state_->area;
    for (Point& p : points) {
      if (!insideArea(a, p)) p = {nan, nan};
    }
    proj_trans_generic(ops.toTarget.pj, PJ_FWD, x, sizeof(Point), n, y, sizeof(Point), n, nullptr, 0, 0,
                       nullptr, 0, 0);
  }
  for (Point& p : points) {
    // PROJ's HUGE_VAL for a point it cannot transform, and any overflow.
    if (!(std::fabs(p.x) < 1e300 && std::fabs(p.y) < 1e300)) {
      p = {nan, nan};
      ++lost;
    }
  }
  proj_errno_reset(ops.toGeodetic.pj);
  if (ops.toTarget) proj_errno_reset(ops.toTarget.pj);
  ops.context.last.clear();
  unplaced_ += lost;
  return lost;
}

}  // namespace quillmap
