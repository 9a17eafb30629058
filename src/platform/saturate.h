// Counter arithmetic that stops at the ends of its range instead of wrapping: a stored counter
// that reached a limit (or was edited to one) stays there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace p8 {

// `v` brought into [lo, hi].
constexpr int clampToRange(std::int64_t v, int lo = std::numeric_limits<int>::min(),
                           int hi = std::numeric_limits<int>::max()) {
  return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi));
}

// a + b, held to [lo, hi]; the sum itself never overflows.
constexpr int saturatingAdd(int a, int b, int lo = std::numeric_limits<int>::min(),
                            int hi = std::numeric_limits<int>::max()) {
  return clampToRange(std::int64_t{a} + b, lo, hi);
}

}  // namespace p8
