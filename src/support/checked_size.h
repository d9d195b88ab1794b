/// Size arithmetic that never wraps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "support/error.h"

namespace tamsket {

/// The largest count of elements or bytes. Python and NumPy keep sizes in signed integers.
inline constexpr std::size_t kMaxSize = std::numeric_limits<std::ptrdiff_t>::max();

/// a * b, or nothing if that exceeds `kMaxSize`.
inline std::optional<std::size_t> try_multiply(std::size_t a, std::size_t b) {
  std::size_t product = 0;
  if (__builtin_mul_overflow(a, b, &product) || product > kMaxSize) return std::nullopt;
  return product;
}

/// a * b, or a `ValueError` if that exceeds `kMaxSize`.
inline std::size_t checked_multiply(std::size_t a, std::size_t b) {
  const auto product = try_multiply(a, b);
  if (!product) fail(ErrorKind::Value, "array is too big: the size {} * {} overflows", a, b);
  return *product;
}

/// a + b, or a `ValueError` if that exceeds `kMaxSize`.
inline std::size_t checked_add(std::size_t a, std::size_t b) {
  check_value(a <= kMaxSize && b <= kMaxSize - a, "array is too big: the size {} + {} overflows", a,
              b);
  return a + b;
}

/// |value|, which for the most negative value fits only an unsigned type.
inline std::size_t magnitude(std::int64_t value) {
  const auto bits = static_cast<std::size_t>(value);
  return value < 0 ? 0 - bits : bits;
}

}  // namespace tamsket
