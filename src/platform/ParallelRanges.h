// A loop over [0, count) cut into contiguous ranges, one a thread, for the
// passes over a whole table or list that come before the first element.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace quillmap::platform {

// The fewest rows of a table a thread is started for: a thread costs about
// what reading or sorting a few thousand rows does.
inline constexpr std::size_t kRowsPerThread = 8192;

// The ranges forEachRange cuts [0, count) into: at most `threads`, none
// shorter than `minimum` unless there is only one.
inline std::size_t rangeCount(unsigned threads, std::size_t count, std::size_t minimum) {
  const std::size_t byLength = std::max<std::size_t>(count / std::max<std::size_t>(minimum, 1), 1);
  return std::min<std::size_t>(std::max(threads, 1u), byLength);
}

// Calls work(range, begin, end) for each of rangeCount(...) ranges, the
// first on this thread and the others on threads of their own; a thread
// that cannot be started leaves its range to this one. The first exception
// in range order is rethrown once every range is done.
template <class Work>
void forEachRange(unsigned threads, std::size_t count, std::size_t minimum, Work&& work) {
  const std::size_t ranges = rangeCount(threads, count, minimum);
  auto bound = [&](std::size_t r) { return count / ranges * r + std::min(r, count % ranges); };
  std::vector<std::exception_ptr> errors(ranges);
  auto run = [&](std::size_t r) {
    try {
      work(r, bound(r), bound(r + 1));
    } catch (...) {
      errors[r] = std::current_exception();
    }
  };
  std::vector<std::thread> started;
  std::vector<std::size_t> left;
  for (std::size_t r = 1; r < ranges; ++r) {
    try {
      started.emplace_back(run, r);
    } catch (const std::system_error&) {
      left.push_back(r);
    }
  }
  run(0);
  for (std::size_t r : left) run(r);
  for (std::thread& t : started) t.join();
  for (std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

// Sorts `items` by `before`, under which only identical items may be
// equivalent, so the result is the same for any number of threads: ranges
// are sorted on their own threads, then neighbours merge in pairs, the
// pairs of a round at once.
template <class T, class Before>
void parallelSort(std::vector<T>& items, Before before, unsigned threads, std::size_t minimum) {
  const std::size_t n = items.size();
  const std::size_t ranges = rangeCount(threads, n, minimum);
  auto at = [](std::vector<T>& v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
  std::vector<std::size_t> bounds(ranges + 1, n);
  forEachRange(threads, n, minimum, [&](std::size_t r, std::size_t begin, std::size_t end) {
    std::sort(at(items, begin), at(items, end), before);
    bounds[r] = begin;
  });
  if (ranges < 2) return;
  std::vector<T> merged(n);
  while (bounds.size() > 2) {
    const std::size_t runs = bounds.size() - 1;
    const std::size_t pairs = runs / 2;
    forEachRange(static_cast<unsigned>(pairs), pairs, 1, [&](std::size_t, std::size_t first, std::size_t last) {
      for (std::size_t p = first; p < last; ++p) {
        std::merge(at(items, bounds[2 * p]), at(items, bounds[2 * p + 1]), at(items, bounds[2 * p + 1]),
                   at(items, bounds[2 * p + 2]), at(merged, bounds[2 * p]), before);
      }
    });
    if (runs % 2 != 0) std::copy(at(items, bounds[runs - 1]), items.end(), at(merged, bounds[runs - 1]));
    items.swap(merged);
    std::vector<std::size_t> joined;
    for (std::size_t b = 0; b < bounds.size(); b += 2) joined.push_back(bounds[b]);
    if (joined.back() != n) joined.push_back(n);
    bounds.swap(joined);
  }
}

}  // namespace quillmap::platform
