/*
 * Draws one terminal line in place and erases it again, with carriage returns and blanks. advance
 * decides by the clock whether a redraw is due, text composes the line, and drawnLength_ records
 * how many columns the next draw or clear has to blank. After clear the line can come back;
 * finish, which the destructor also calls, ends it for good.
 */
#include "app/ProgressLine.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace quillmap {

namespace {

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string twoDigits(std::uint64_t n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); }

// Whole seconds as m:ss, or h:mm:ss from an hour on.
std::string duration(double seconds) {
  // Rounded up, so 0.2 seconds left shows as 0:01; 3725 seconds give 1:02:05.
  const auto s = static_cast<std::uint64_t>(std::ceil(seconds));
  const std::uint64_t hours = s / 3600;
  const std::uint64_t minutes = s / 60 % 60;
  std::string text = hours > 0 ? std::to_string(hours) + ":" + twoDigits(minutes)
                               : std::to_string(minutes);
  return text + ":" + twoDigits(s % 60);
}

// One decimal, written by hand: the line must not follow the locale.
std::string oneDecimal(double value) {
  // Adding 0.5 rounds to the nearest tenth: 2.37 becomes 24 tenths, "2.4".
  const auto tenths = static_cast<std::uint64_t>(value * 10 + 0.5);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

// start_ is read from clock_, so clock_ must stay declared before it.
ProgressLine::ProgressLine(std::ostream& err, Timing timing, Clock clock)
    : err_(err), timing_(timing), clock_(std::move(clock)), start_(clock_()) {}

ProgressLine::ProgressLine(std::ostream& err, Timing timing)
    : ProgressLine(err, timing, steadySeconds) {}

ProgressLine::~ProgressLine() { finish(); }

std::string ProgressLine::text(std::uint64_t done, std::uint64_t total, double elapsed) {
  if (done > total) done = total;
  // Rounded down: 999 of 1000 shows 99%. A total of 0 counts as complete and avoids the division.
  const std::uint64_t percent = total == 0 ? 100 : done * 100 / total;
  std::string line = "quillmap: " + std::string(percent < 10 ? "  " : percent < 100 ? " " : "") +
                     std::to_string(percent) + "%";
  // Both divisions below need a value above zero, so the line is the percentage alone until then.
  if (done == 0 || elapsed <= 0) return line;
  const double rate = static_cast<double>(done) / elapsed;
  line += ", " + oneDecimal(rate / 1e6) + " MB/s, " +
          duration(static_cast<double>(total - done) / rate) + " left";
  return line;
}

void ProgressLine::advance(std::uint64_t done, std::uint64_t total) {
  if (finished_) return;
  const double now = clock_();
  if (now - start_ < timing_.delay) return;
  // clear leaves drawn_ set, so a cleared line also waits out the interval.
  if (drawn_ && now - lastDraw_ < timing_.interval) return;
  std::string line = text(done, total, now - start_);
  // Blanks over what a longer line before left.
  const std::size_t length = line.size();
  if (length < drawnLength_) line.append(drawnLength_ - length, ' ');
  err_ << '\r' << line << std::flush;
  // The length without the padding; otherwise the blanks would be carried along in every later
  // draw.
  drawnLength_ = length;
  lastDraw_ = now;
  drawn_ = true;
}

void ProgressLine::clear() {
  if (drawnLength_ > 0) err_ << '\r' << std::string(drawnLength_, ' ') << '\r' << std::flush;
  drawnLength_ = 0;
}

void ProgressLine::finish() {
  clear();
  finished_ = true;
}

}  // namespace quillmap
