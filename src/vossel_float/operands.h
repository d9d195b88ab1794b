/// What the distance kernels measure to, besides a plain point.
#pragma once

#include <array>
#include <cstddef>

namespace tamsket::vossel_float {

/// The point of a box that is nearest to `point`, worked out as it is read. It stands where a
/// pointer to coordinates could. A NaN coordinate goes to the lower edge.
template <class T>
struct NearestInBox {
  const T* point;
  const T* low;
  const T* high;

  T operator[](std::size_t i) const {
    const T raised = point[i] > low[i] ? point[i] : low[i];
    return raised < high[i] ? raised : high[i];
  }
  NearestInBox operator+(std::size_t i) const { return {point + i, low + i, high + i}; }
};

/// Four points, to be measured side by side.
template <class T>
using FourRows = std::array<const T*, 4>;

template <class T>
struct QuadOf {
  using type [[gnu::vector_size(4 * sizeof(T))]] = T;
};

/// One value for each of `FourRows`. Pass it by reference: how it is passed by value depends on the
/// processor that a function is compiled for.
template <class T>
using Quad = typename QuadOf<T>::type;

}  // namespace tamsket::vossel_float
