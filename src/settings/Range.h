// Range: the allowed values of a numeric field in its stored unit, both bounds included.
#pragma once

#include <cstdint>

namespace kvor {

struct Range {
  std::int32_t min;  // inclusive
  std::int32_t max;  // inclusive

  constexpr bool Contains(std::int64_t v) const { return v >= min && v <= max; }
  constexpr std::int64_t Clamp(std::int64_t v) const { return v < min ? min : (v > max ? max : v); }
  // The same range with its minimum dropped to 0: some reader rules check only the maximum.
  constexpr Range UpToMax() const { return {0, max}; }

  friend constexpr bool operator==(const Range&, const Range&) = default;
};

}  // namespace kvor
