// A line on a terminal that shows how far a long conversion has come: the
// percent of the input read, the rate and the time left. It appears only
// once the conversion has run for a while, redraws itself at most ten
// times a second, and is erased when the conversion ends, so that what
// follows on the terminal starts on a clean line.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "convert/Conversion.h"

namespace quillmap {

struct ProgressTiming {
  double delay = 1.0;     // seconds before the line first appears
  double interval = 0.1;  // seconds between redraws, at least
};

class ProgressLine final : public ProgressSink {
 public:
  // Seconds since some fixed moment.
  using Clock = std::function<double()>;
  using Timing = ProgressTiming;

  ProgressLine(std::ostream& err, Timing timing, Clock clock);
  // A steady clock.
  explicit ProgressLine(std::ostream& err, Timing timing = {});
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() override;

  // `done` of the `total` input bytes have been read.
  void advance(std::uint64_t done, std::uint64_t total) override;
  // Erases the line, if it is drawn, so that another line can be printed;
  // the next advance draws it again.
  void clear();
  // Erases the line; later advances draw nothing.
  void finish();

  // The text of the line for `done` bytes after `elapsed` seconds.
  static std::string text(std::uint64_t done, std::uint64_t total, double elapsed);

 private:
  std::ostream& err_;
  Timing timing_;
  Clock clock_;
  double start_;
  double lastDraw_ = 0;
  std::size_t drawnLength_ = 0;
  bool drawn_ = false;
  bool finished_ = false;
};

}  // namespace quillmap
