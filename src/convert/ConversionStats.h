// What a conversion did with the records: a plain record of counts that
// adds up, so that parts of a conversion can be counted apart and summed.
#pragma once

#include <cstdint>

#include "svg/RecordRenderer.h"

namespace quillmap {

struct ConversionStats {
  std::uint64_t recordsRead = 0;
  std::uint64_t drawn = 0;
  std::uint64_t tooSmall = 0;     // within one pixel, or of radius 0
  std::uint64_t null = 0;         // null shapes, and shapes without points
  std::uint64_t notDrawable = 0;  // multipatch
  std::uint64_t damaged = 0;      // passed over with a warning
  std::uint64_t outside = 0;      // left out by the map's zoom box or projection
  std::uint64_t filtered = 0;     // left out by -where
  std::uint64_t outputBytes = 0;
  // Of -join: records with a CSV row, records without, rows no record took.
  std::uint64_t joinMatched = 0;
  std::uint64_t joinUnmatched = 0;
  std::uint64_t joinUnused = 0;
  // Of -labelfield: labels placed, and those left out for want of text, of
  // room in their shape, or of room among the others.
  std::uint64_t labelsPlaced = 0;
  std::uint64_t labelsNoText = 0;
  std::uint64_t labelsTooSmall = 0;
  std::uint64_t labelsCollided = 0;

  void count(RenderOutcome outcome) {
    ++recordsRead;
    switch (outcome) {
      case RenderOutcome::Drawn: ++drawn; break;
      case RenderOutcome::TooSmall: ++tooSmall; break;
      case RenderOutcome::Null: ++null; break;
      case RenderOutcome::NotDrawable: ++notDrawable; break;
      case RenderOutcome::Damaged: ++damaged; break;
      case RenderOutcome::Outside: ++outside; break;
    }
  }

  // Records a walk stepped over, with a warning, instead of handing them out.
  void passedOver(std::uint64_t records) {
    recordsRead += records;
    damaged += records;
  }

  // Records a walk stepped over because the filter leaves them out.
  void filteredOut(std::uint64_t records) {
    recordsRead += records;
    filtered += records;
  }

  ConversionStats& operator+=(const ConversionStats& other) {
    recordsRead += other.recordsRead;
    drawn += other.drawn;
    tooSmall += other.tooSmall;
    null += other.null;
    notDrawable += other.notDrawable;
    damaged += other.damaged;
    outside += other.outside;
    filtered += other.filtered;
    outputBytes += other.outputBytes;
    joinMatched += other.joinMatched;
    joinUnmatched += other.joinUnmatched;
    joinUnused += other.joinUnused;
    labelsPlaced += other.labelsPlaced;
    labelsNoText += other.labelsNoText;
    labelsTooSmall += other.labelsTooSmall;
    labelsCollided += other.labelsCollided;
    return *this;
  }
  friend bool operator==(const ConversionStats&, const ConversionStats&) = default;
};

}  // namespace quillmap
