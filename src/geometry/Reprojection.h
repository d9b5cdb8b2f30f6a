// Coordinate systems and transformations between them, done by PROJ, for
// the systems the built-in formulas do not cover. A build without PROJ
// (QUILLMAP_WITH_PROJ off) has the same interface: projAvailable() is false
// and reading a system throws Failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "coords/Box.h"
#include "coords/Point.h"

namespace quillmap {

bool projAvailable();

// A coordinate system as PROJ reads it; immutable, shared.
class CoordinateReference {
 public:
  // Reads EPSG:N (any AUTH:CODE), a PROJ string or WKT, OGC's or ESRI's.
  // Throws Failure with PROJ's reason for anything that is not a
  // horizontal system it can transform.
  static CoordinateReference read(std::string_view definition);
  // Longitude and latitude in degrees from Greenwich on WGS 84.
  static CoordinateReference degrees();

  bool geographic() const;
  const std::string& name() const;
  // As a PROJ string, and its authority's code ("EPSG:5070"); empty when
  // it has none.
  const std::string& projString() const;
  const std::string& code() const;
  // Its area of use in degrees of longitude and latitude, when known; a
  // box across the antimeridian has xMin > xMax.
  const std::optional<Box>& areaOfUse() const;
  bool sameAs(const CoordinateReference& other) const;

  struct Impl;
  std::shared_ptr<const Impl> impl;
};

// A transformation from one system into another, made once and read by
// every worker; each worker transforms through its own ReprojectionWorker.
class Reprojection {
 public:
  // Into `target`; none for the source's own longitude and latitude in
  // degrees (what the built-in projections take). With `checkArea`,
  // points outside the target's area of use, widened by a margin, are not
  // placed. Points inside `dataBox` (the data's box in the source's
  // units) are not checked one by one when the box's outline lies wholly
  // inside the area: the outline's image holds theirs.
  Reprojection(const CoordinateReference& source, const std::optional<CoordinateReference>& target,
               bool checkArea, const std::optional<Box>& dataBox = std::nullopt);
  ~Reprojection();

  // Why the transformation PROJ takes is not the best it knows (a grid it
  // does not have); empty when it is.
  const std::string& note() const;
  // The points the workers could not place, summed.
  std::uint64_t unplaced() const { return unplaced_.load(); }
  void resetUnplaced() const { unplaced_ = 0; }

  struct Impl;
  std::unique_ptr<Impl> impl;

 private:
  friend class ReprojectionWorker;
  mutable std::atomic<std::uint64_t> unplaced_{0};
};

// One thread's transformation: PROJ's objects are not shared between
// threads. They are cloned from the Reprojection's and handed back to it
// when the worker ends, for the next pass's workers.
class ReprojectionWorker {
 public:
  explicit ReprojectionWorker(const Reprojection& reprojection);
  ~ReprojectionWorker();
  ReprojectionWorker(const ReprojectionWorker&) = delete;
  ReprojectionWorker& operator=(const ReprojectionWorker&) = delete;

  // Transforms the points in place, all in one call; a point it cannot
  // place becomes NaN. Returns how many it could not place.
  std::size_t transform(std::span<Point> points);

 private:
  struct State;
  const Reprojection& reprojection_;
  std::unique_ptr<State> state_;
  std::uint64_t unplaced_ = 0;
};

}  // namespace quillmap
