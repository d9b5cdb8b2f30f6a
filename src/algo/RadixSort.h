// A stable radix sort by a 64-bit key whose passes run in ranges on
// several threads, for the sorts over a whole table column.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ParallelRanges.h"

namespace quillmap::algo {

// The fewest items a thread is started for: every pass starts its threads
// again.
inline constexpr std::size_t kSortedPerThread = 65536;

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
  const std::size_t ranges = platform::rangeCount(threads, n, minimum);
  Vector moved(n);
  std::vector<std::size_t> counts(ranges * kDigits);  // range-major
  for (int shift = 0; shift < 64; shift += 8) {
    auto digit = [&](const T& item) { return static_cast<std::size_t>((key(item) >> shift) & (kDigits - 1)); };
    std::fill(counts.begin(), counts.end(), 0);
    platform::forEachRange(threads, n, minimum, [&](std::size_t r, std::size_t begin, std::size_t end) {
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
    platform::forEachRange(threads, n, minimum, [&](std::size_t r, std::size_t begin, std::size_t end) {
      std::size_t* next = &counts[r * kDigits];
      for (std::size_t i = begin; i < end; ++i) moved[next[digit(items[i])]++] = items[i];
    });
    items.swap(moved);
  }
}

}  // namespace quillmap::algo
