// Reprojection.h in a build without PROJ: the built-in projections and
// degrees only; every system that needs PROJ is refused.
#include "diag/Failure.h"
#include "geometry/CoordinateSystem.h"
#include "geometry/Reprojection.h"

namespace quillmap {

// Nothing here makes one: read() throws before it could, and the accessors below are there so that
// callers still link in this build.
struct CoordinateReference::Impl {
  std::string none;
  std::optional<Box> area;
};
// Empty but defined: the unique_ptr that owns an Impl needs the complete type where the destructor
// is written.
struct Reprojection::Impl {};
struct ReprojectionWorker::State {};

bool projAvailable() { return false; }

CoordinateReference CoordinateReference::read(std::string_view) {
  throw Failure(noProjReason("it reads no coordinate system"));
}
// The empty text is never looked at: read() throws whatever it is given, so asking for plain
// degrees fails as well.
CoordinateReference CoordinateReference::degrees() { return read({}); }
bool CoordinateReference::geographic() const { return false; }
const std::string& CoordinateReference::name() const { return impl->none; }
const std::string& CoordinateReference::projString() const { return impl->none; }
const std::string& CoordinateReference::code() const { return impl->none; }
const std::optional<Box>& CoordinateReference::areaOfUse() const { return impl->area; }
bool CoordinateReference::sameAs(const CoordinateReference& other) const { return impl == other.impl; }

Reprojection::Reprojection(const CoordinateReference&, const std::optional<CoordinateReference>&, bool,
                           const std::optional<Box>&) {
  throw Failure(noProjReason("it transforms no coordinates"));
}
Reprojection::~Reprojection() = default;
const std::string& Reprojection::note() const {
  // Static because a reference is returned: the text has to outlive the call.
  static const std::string none;
  return none;
}

ReprojectionWorker::ReprojectionWorker(const Reprojection& reprojection) : reprojection_(reprojection) {}
// Never made without PROJ: no Reprojection can be had.
ReprojectionWorker::~ReprojectionWorker() { (void)reprojection_, (void)unplaced_; }
// Leaves the points as they are and counts none as lost.
std::size_t ReprojectionWorker::transform(std::span<Point>) { return 0; }

}  // namespace quillmap
