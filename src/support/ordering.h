#pragma once

#include <cmath>
#include <concepts>

namespace tamsket {

/// Ascending order with every NaN after every number. Unlike `<`, it is a strict weak order on any
/// data, which the standard sorts and selections need in order to stay within bounds.
struct NanLast {
  template <std::floating_point T>
  bool operator()(T a, T b) const {
    return a < b || (std::isnan(b) && !std::isnan(a));
  }

  template <std::integral T>
  bool operator()(T a, T b) const {
    return a < b;
  }
};

}  // namespace tamsket
