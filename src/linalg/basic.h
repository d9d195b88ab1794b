/// Products and rearrangements. Each returns a new owned array, and a shape that does not suit it
/// is an internal failure.
#pragma once

#include <concepts>
#include <cstdint>

#include "array/ndarray.h"

namespace tamsket::linalg {

/// The product of vectors and matrices, computed in `T`. Two vectors give the shape [1].
template <std::floating_point T>
NdArray<T> matmul(const NdArray<T>& a, const NdArray<T>& b);

/// The matrix of every a[i] * b[j].
template <std::floating_point T>
NdArray<T> outer(const NdArray<T>& a, const NdArray<T>& b);

/// The diagonal that starts k columns to the right of the main one (below it if k is negative).
/// Here alone, a shape that does not suit is a `ValueError`.
template <std::floating_point T>
NdArray<T> diagonal(const NdArray<T>& a, std::int64_t k);

template <Element T>
NdArray<T> transpose(const NdArray<T>& a);

}  // namespace tamsket::linalg
