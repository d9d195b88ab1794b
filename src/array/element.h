/// The three element types, and the conversions between them.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string_view>

namespace tamsket {

template <class T>
concept Element =
    std::same_as<T, double> || std::same_as<T, float> || std::same_as<T, std::int64_t>;

template <Element T>
inline constexpr std::string_view kDtypeName = std::same_as<T, double>  ? "float64"
                                               : std::same_as<T, float> ? "float32"
                                                                        : "int64";

/// `value` as a `To`. A float becomes an integer by truncation, saturating at the limits, with NaN
/// as 0; every other conversion rounds to nearest.
template <Element To, Element From>
To element_cast(From value) {
  if constexpr (std::integral<To> && std::floating_point<From>) {
    constexpr From kLimit = 0x1p63;
    if (std::isnan(value)) return 0;
    if (value >= kLimit) return std::numeric_limits<To>::max();
    if (value < -kLimit) return std::numeric_limits<To>::min();
  }
  return static_cast<To>(value);
}

}  // namespace tamsket
