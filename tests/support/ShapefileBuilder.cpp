/*
 * Builds shapefile bytes in two stages: the record methods encode content and queue it through
 * raw, and bytes() and index() lay the queue out only when asked. As shapes are added, their
 * points widen the header's box and the first shape's type becomes the header's, unless the caller
 * has set them; box() and headerShapeType() also win when called later. index() works out the same
 * offsets that bytes() produces, so the two must change together. breakRecord and pointsWithGaps
 * work on finished bytes, the first finding its record through the index.
 */
#include "support/ShapefileBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quillmap::testing {

namespace {

void setInt32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value) {
  setLittleInt32(out.data() + at, value);
}

void setDouble(std::vector<std::uint8_t>& out, std::size_t at, double value) {
  // Unqualified, the name would find only this overload, which hides the pointer version in the
  // enclosing namespace.
  testing::setDouble(out.data() + at, value);
}

}  // namespace

std::vector<std::uint8_t> polyContent(std::int32_t type, std::int32_t numParts,
                                      std::int32_t numPoints, const std::vector<std::int32_t>& parts,
                                      const std::vector<Point>& points) {
  std::vector<std::uint8_t> c;
  putInt32(c, type);
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    // Seeding from the first point keeps the initial zeros out of the box: (5, 5) and (7, 9) give
    // 5 to 7 and 5 to 9, not ranges from 0. With no points the box stays zero.
    if (i == 0) {
      xMin = xMax = p.x;
      yMin = yMax = p.y;
    }
    xMin = std::min(xMin, p.x);
    xMax = std::max(xMax, p.x);
    yMin = std::min(yMin, p.y);
    yMax = std::max(yMax, p.y);
  }
  putDouble(c, xMin);
  putDouble(c, yMin);
  putDouble(c, xMax);
  putDouble(c, yMax);
  putInt32(c, numParts);
  putInt32(c, numPoints);
  for (std::int32_t start : parts) putInt32(c, start);
  for (const Point& p : points) {
    putDouble(c, p.x);
    putDouble(c, p.y);
  }
  return c;
}

// Callers skip this once box() has been called, or later records would widen the box it fixed.
// `anyPoint_` lets the first point replace the zeros.
void ShapefileBuilder::include(const Point& p) {
  if (!anyPoint_) {
    box_[0] = box_[2] = p.x;
    box_[1] = box_[3] = p.y;
    anyPoint_ = true;
  }
  box_[0] = std::min(box_[0], p.x);
  box_[1] = std::min(box_[1], p.y);
  box_[2] = std::max(box_[2], p.x);
  box_[3] = std::max(box_[3], p.y);
}

ShapefileBuilder& ShapefileBuilder::box(double xMin, double yMin, double xMax, double yMax) {
  boxSet_ = true;
  box_[0] = xMin;
  box_[1] = yMin;
  box_[2] = xMax;
  box_[3] = yMax;
  return *this;
}

ShapefileBuilder& ShapefileBuilder::headerShapeType(std::int32_t type) {
  headerType_ = type;
  return *this;
}

ShapefileBuilder& ShapefileBuilder::fileLengthWords(std::int32_t words) {
  fileLengthWords_ = words;
  return *this;
}

ShapefileBuilder& ShapefileBuilder::point(double x, double y, std::int32_t type) {
  std::vector<std::uint8_t> c;
  putInt32(c, type);
  putDouble(c, x);
  putDouble(c, y);
  if (type == 11) putDouble(c, 0);                   // Z
  if (type == 11 || type == 21) putDouble(c, 0);     // M
  if (!boxSet_) include({x, y});
  if (headerType_ < 0) headerType_ = type;
  return raw(c);
}

ShapefileBuilder& ShapefileBuilder::multiPoint(const std::vector<Point>& points, std::int32_t type) {
  std::vector<std::uint8_t> c;
  putInt32(c, type);
  double b[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0) {
      b[0] = b[2] = points[i].x;
      b[1] = b[3] = points[i].y;
    }
    b[0] = std::min(b[0], points[i].x);
    b[1] = std::min(b[1], points[i].y);
    b[2] = std::max(b[2], points[i].x);
    b[3] = std::max(b[3], points[i].y);
    if (!boxSet_) include(points[i]);
  }
  for (double v : b) putDouble(c, v);
  putInt32(c, static_cast<std::int32_t>(points.size()));
  for (const Point& p : points) {
    putDouble(c, p.x);
    putDouble(c, p.y);
  }
  if (headerType_ < 0) headerType_ = type;
  return raw(c);
}

ShapefileBuilder& ShapefileBuilder::poly(std::int32_t type, const std::vector<Part>& parts) {
  std::vector<std::int32_t> starts;
  std::vector<Point> points;
  for (const Part& part : parts) {
    // A part's start is the count of points before it: parts of 4 and 5 points start at 0 and 4,
    // and an empty part shares its start with the next.
    starts.push_back(static_cast<std::int32_t>(points.size()));
    for (const Point& p : part) {
      points.push_back(p);
      if (!boxSet_) include(p);
    }
  }
  if (headerType_ < 0) headerType_ = type;
  return raw(polyContent(type, static_cast<std::int32_t>(parts.size()),
                         static_cast<std::int32_t>(points.size()), starts, points));
}

ShapefileBuilder& ShapefileBuilder::nullRecord() {
  std::vector<std::uint8_t> c;
  putInt32(c, 0);
  return raw(c);
}

// The other record methods end here too. An explicit `contentWords` is stored without comparing it
// to the content, which allows a false length; without it an odd byte count throws, since lengths
// are in 16-bit words.
ShapefileBuilder& ShapefileBuilder::raw(const std::vector<std::uint8_t>& content,
                                        std::optional<std::int32_t> contentWords) {
  if (!contentWords) {
    if (content.size() % 2 != 0) throw std::invalid_argument("record content of odd length");
    contentWords = static_cast<std::int32_t>(content.size() / 2);
  }
  records_.push_back({content, *contentWords});
  return *this;
}

ShapefileBuilder& ShapefileBuilder::trailing(const std::vector<std::uint8_t>& bytes) {
  trailing_.insert(trailing_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<std::uint8_t> ShapefileBuilder::bytes() const {
  std::vector<std::uint8_t> out(100, 0);
  setBigInt32(out, 0, 9994);
  setInt32(out, 28, 1000);
  setInt32(out, 32, headerType_ < 0 ? 0 : headerType_);
  for (std::size_t i = 0; i < 4; ++i) setDouble(out, 36 + 8 * i, box_[i]);
  std::int32_t number = 0;
  for (const Record& r : records_) {
    std::size_t at = out.size();
    out.resize(at + 8);
    setBigInt32(out, at, ++number);
    setBigInt32(out, at + 4, r.contentWords);
    out.insert(out.end(), r.content.begin(), r.content.end());
  }
  // Set after the records but before the trailing bytes go in, so the default counts only the
  // former: one type 1 point gives (100 + 8 + 20) / 2 = 64 words.
  setBigInt32(out, 24,
              fileLengthWords_ ? *fileLengthWords_ : static_cast<std::int32_t>(out.size() / 2));
  out.insert(out.end(), trailing_.begin(), trailing_.end());
  return out;
}

std::vector<std::uint8_t> ShapefileBuilder::index() const {
  std::vector<std::uint8_t> out(100 + 8 * records_.size(), 0);
  setBigInt32(out, 0, 9994);
  setBigInt32(out, 24, static_cast<std::int32_t>(out.size() / 2));
  setInt32(out, 28, 1000);
  setInt32(out, 32, headerType_ < 0 ? 0 : headerType_);
  std::size_t offset = 100;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    setBigInt32(out, 100 + 8 * i, static_cast<std::int32_t>(offset / 2));
    setBigInt32(out, 104 + 8 * i, records_[i].contentWords);
    // Advances by the bytes actually stored, not the stated length, so later entries stay right
    // after a record with a false length. Two type 1 points start at words 50 and 64.
    offset += 8 + records_[i].content.size();
  }
  return out;
}

void breakRecord(std::vector<std::uint8_t>& shp, const std::vector<std::uint8_t>& index,
                 std::uint32_t number, RecordBreak how) {
  const std::size_t entry = 100 + 8 * std::size_t{number - 1};
  // For number 0 the subtraction above wraps to a huge value, so zero is refused before the entry
  // is used.
  if (number == 0 || entry + 8 > index.size()) throw std::invalid_argument("no such record");
  std::size_t offset = 0;
  for (std::size_t i = 0; i < 4; ++i) offset = offset << 8 | index[entry + i];
  offset *= 2;
  // Twelve bytes cover the record's 8-byte header and its shape type, the furthest field written
  // below.
  if (offset + 12 > shp.size()) throw std::invalid_argument("the record is outside the file");
  switch (how) {
    case RecordBreak::ForeignType: setInt32(shp, offset + 8, 77); break;
    case RecordBreak::NegativeLength: setBigInt32(shp, offset + 4, -1); break;
    case RecordBreak::LengthPastTheEnd: setBigInt32(shp, offset + 4, INT32_MAX); break;
  }
}

std::string ShapefileBuilder::string() const {
  std::vector<std::uint8_t> b = bytes();
  return {b.begin(), b.end()};
}

void ShapefileBuilder::write(const std::string& path) const {
  std::vector<std::uint8_t> b = bytes();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> pointsWithGaps(int count, int every, int first,
                                         std::vector<std::uint8_t>& index) {
  ShapefileBuilder builder;
  for (int i = 0; i < count; ++i) builder.point(i, -i);
  const std::vector<std::uint8_t> clean = builder.bytes();
  // A record header whose content runs past the end, and two bytes more.
  const std::vector<std::uint8_t> gap = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 1, 2};
  std::vector<std::uint8_t> shp(clean.begin(), clean.begin() + 100);
  index.assign(100, 0);
  for (int i = 0; i < count; ++i) {
    // A record that is both chosen and last gets one gap: with count 5, every 2 and first 1, gaps
    // stand before i = 1, 3 and 4.
    if (i % every == first || i == count - 1) shp.insert(shp.end(), gap.begin(), gap.end());
    index.resize(index.size() + 8);
    // Taken after the gap went in, so the entry points at the record itself. With the first gap
    // before i = 1, that record starts at byte 100 + 28 + 10 = 138, word 69.
    setBigInt32(index, index.size() - 8, static_cast<std::int32_t>(shp.size() / 2));
    setBigInt32(index, index.size() - 4, 10);
    const auto at = clean.begin() + 100 + 28 * static_cast<std::ptrdiff_t>(i);
    shp.insert(shp.end(), at, at + 28);
  }
  // The header copied from `clean` still states the length without the gaps.
  setBigInt32(shp, 24, static_cast<std::int32_t>(shp.size() / 2));
  setBigInt32(index, 0, 9994);
  setBigInt32(index, 24, static_cast<std::int32_t>(index.size() / 2));
  return shp;
}

}  // namespace quillmap::testing
