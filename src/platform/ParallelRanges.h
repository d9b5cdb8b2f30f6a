// A loop over [0, count) cut into contiguous ranges, one a thread, for the
// passes over a whole table or list that come before the first element.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// The same for a radix sort, whose every pass starts its threads again.
inline constexpr std::size_t kSortedPerThread = 65536;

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

// The bits of a double as an unsigned number in the same order: -0 just
// below 0, NaNs at the ends.
inline std::uint64_t orderedBits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Sorts `items` by key(item), an unsigned 64-bit number, keeping items of
// equal keys in the order they came in: a radix sort a byte at a time,
// each pass counting in ranges on up to `threads` threads and then moving
// each range's items on its own thread. Stable, so the same for any number
// of threads; a byte that every key shares costs one counting pass.
template <class Vector, class Key>
void parallelRadixSort(Vector& items, Key key, unsigned threads, std::size_t minimum) {
  using T = typename Vector::value_type;
  constexpr std::size_t kDigits = 256;
  const std::size_t n = items.size();
  const std::size_t ranges = rangeCount(threads, n, minimum);
  Vector moved(n);
  std::vector<std::size_t> counts(ranges * kDigits);  // range-major
  for (int shift = 0; shift < 64; shift += 8) {
    auto digit = [&](const T& item) { return static_cast<std::size_t>((key(item) >> shift) & (kDigits - 1)); };
    std::fill(counts.begin(), counts.end(), 0);
    forEachRange(threads, n, minimum, [&](std::size_t r, std::size_t begin, std::size_t end) {
      std::size_t* count = &counts[r * kDigits];
      for (std::size_t i = begin; i < end; ++i) ++count[digit(items[i])];
    });
    // Where each range's items of each digit go: digit after digit, and
    // within a digit range after range.
    std::size_t at = 0;
    bool shared = false;
    for (std::size_t d = 0; d < kDigits; ++d) {
      std::size_t total = 0;
      for (std::size_t r = 0; r < ranges; ++r) {
        const std::size_t c = counts[r * kDigits + d];
        counts[r * kDigits + d] = at;
        at += c;
        total += c;
      }
      shared = shared || total == n;
    }
    if (shared) continue;
    forEachRange(threads, n, minimum, [&](std::size_t r, std::size_t begin, std::size_t end) {
      std::size_t* next = &counts[r * kDigits];
      for (std::size_t i = begin; i < end; ++i) moved[next[digit(items[i])]++] = items[i];
    });
    items.swap(moved);
  }
}

}  // namespace quillmap::platform
