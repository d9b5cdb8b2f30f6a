// Builds shapefile main files in memory for tests: a header and records of
// any type, well-formed by default, with every field open to be broken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coords/Point.h"
#include "support/RecordBytes.h"

namespace quillmap::testing {

using quillmap::Point;
using Part = std::vector<Point>;

class ShapefileBuilder {
 public:
  // The header's bounding box; by default the union of the records' points.
  ShapefileBuilder& box(double xMin, double yMin, double xMax, double yMax);
  ShapefileBuilder& headerShapeType(std::int32_t type);
  // Overrides the header's file length (in 16-bit words).
  ShapefileBuilder& fileLengthWords(std::int32_t words);

  ShapefileBuilder& point(double x, double y, std::int32_t type = 1);
  ShapefileBuilder& multiPoint(const std::vector<Point>& points, std::int32_t type = 8);
  // A polyline (3, 13, 23) or polygon (5, 15, 25); the box is computed.
  ShapefileBuilder& poly(std::int32_t type, const std::vector<Part>& parts);
  ShapefileBuilder& nullRecord();
  // A record whose content (shape type included) is given byte for byte,
  // with the content length it states (by default its own length).
  ShapefileBuilder& raw(const std::vector<std::uint8_t>& content,
                        std::optional<std::int32_t> contentWords = std::nullopt);
  // Bytes after the last record, not counted by the default file length.
  ShapefileBuilder& trailing(const std::vector<std::uint8_t>& bytes);

  std::vector<std::uint8_t> bytes() const;
  // The index file of the records, each where bytes() puts it.
  std::vector<std::uint8_t> index() const;
  std::string string() const;
  void write(const std::string& path) const;

 private:
  struct Record {
    std::vector<std::uint8_t> content;
    std::int32_t contentWords;
  };
  void include(const Point& p);

  std::vector<Record> records_;
  std::vector<std::uint8_t> trailing_;
  bool boxSet_ = false;
  bool anyPoint_ = false;
  double box_[4] = {0, 0, 0, 0};
  std::int32_t headerType_ = -1;
  std::optional<std::int32_t> fileLengthWords_;
};

// The content of a polyline/polygon record with the given raw fields:
// `parts` and `points` as stored, whatever the counts say.
std::vector<std::uint8_t> polyContent(std::int32_t type, std::int32_t numParts,
                                      std::int32_t numPoints, const std::vector<std::int32_t>& parts,
                                      const std::vector<Point>& points);

// Ways to break a record in place, each of which the walk cannot step
// over: with an index it goes on from the next record the index knows.
enum class RecordBreak { ForeignType, NegativeLength, LengthPastTheEnd };

// Breaks record `number` (from 1) of `shp`, found by its `index`; the
// record's content must hold a shape type.
void breakRecord(std::vector<std::uint8_t>& shp, const std::vector<std::uint8_t>& index,
                 std::uint32_t number, RecordBreak how);

// `count` point records (28 bytes each) with ten bytes that cannot be read
// before every record `i` where i % every == first, and before the last;
// `index` gets an index file that knows where every record starts.
std::vector<std::uint8_t> pointsWithGaps(int count, int every, int first,
                                         std::vector<std::uint8_t>& index);

}  // namespace quillmap::testing
