// A loop over [0, count) cut into contiguous ranges, one a thread, for the
// passes over a whole table or list that come before the first element.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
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

// An allocator whose vectors leave new items of a trivial type unset, for
// large arrays that threads then fill, each its own range: the pages are
// first touched there rather than zeroed beforehand on one thread.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using FilledVector = std::vector<T, UnsetAllocator<T>>;

}  // namespace quillmap::platform
