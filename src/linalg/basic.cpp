#include "linalg/basic.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

#include "array/constructors.h"
#include "linalg/matrix_product.h"
#include "vossel_float/dispatch.h"

namespace tamsket::linalg {
namespace {

/// The dot product of `x` with each of the `rows` rows of `a`.
template <class T>
NdArray<T> dot_rows(const NdArray<T>& a, std::size_t rows, const NdArray<T>& x) {
  auto result = NdArray<T>::uninitialized(Shape::d1(rows));
  const std::span<T> out = result.as_mutable_slice();
  const FlatElements<T> matrix = a.as_contiguous_slice();
  const FlatElements<T> vector = x.as_contiguous_slice();
  vossel_float::with_kernels([&](auto kernels) {
    for (std::size_t i = 0; i < rows; ++i) {
      out[i] = kernels.dot(matrix.data() + i * vector.size(), vector.data(), vector.size());
    }
  });
  return result;
}

/// The `rows` rows of `a` times the matrix `b`, under `shape`.
template <class T>
NdArray<T> multiply_rows(const NdArray<T>& a, std::size_t rows, const NdArray<T>& b, Shape shape) {
  auto result = NdArray<T>::uninitialized(std::move(shape));
  multiply_matrices(a.as_contiguous_slice().data(), b.as_contiguous_slice().data(),
                    result.as_mutable_slice().data(),
                    {.rows = rows, .depth = b.dims()[0], .cols = b.dims()[1]});
  return result;
}

}  // namespace

template <std::floating_point T>
NdArray<T> matmul(const NdArray<T>& a, const NdArray<T>& b) {
  require((a.ndim() == 1 || a.ndim() == 2) && (b.ndim() == 1 || b.ndim() == 2),
          "matmul requires 1D or 2D arrays");
  const std::size_t a_inner = a.dims().back();
  const std::size_t b_inner = b.dims().front();
  if (a.ndim() == 1 && b.ndim() == 1) {
    require_equal(a_inner, b_inner, "Vectors must have same length");
    return dot_rows(a, 1, b);
  }
  if (a.ndim() == 2 && b.ndim() == 2) {
    require_equal(a_inner, b_inner, "Inner dimensions must match: {} vs {}", a_inner, b_inner);
    return multiply_rows(a, a.dims()[0], b, Shape::d2(a.dims()[0], b.dims()[1]));
  }
  require_equal(a_inner, b_inner, "Inner dimensions must match");
  return a.ndim() == 1 ? multiply_rows(a, 1, b, Shape::d1(b.dims()[1]))
                       : dot_rows(a, a.dims()[0], b);
}

template <std::floating_point T>
NdArray<T> outer(const NdArray<T>& a, const NdArray<T>& b) {
  require_equal(a.ndim(), 1, "First input must be 1D");
  require_equal(b.ndim(), 1, "Second input must be 1D");
  auto result = NdArray<T>::uninitialized(Shape::d2(a.size(), b.size()));
  auto out = result.as_mutable_slice().begin();
  const FlatElements<T> row = b.as_contiguous_slice();
  for (const T x : a.as_contiguous_slice()) {
    out = std::transform(row.begin(), row.end(), out, [x](T y) { return x * y; });
  }
  return result;
}

template <std::floating_point T>
NdArray<T> diagonal(const NdArray<T>& a, std::int64_t k) {
  check_value(a.ndim() == 2, "diagonal requires a 2D array");
  const Diagonal path(a.shape(), a.strides(), k);
  auto result = NdArray<T>::uninitialized(Shape::d1(path.length()));
  const std::span<T> out = result.as_mutable_slice();
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = a.storage().data()[path.offset(i)];
  return result;
}

template <Element T>
NdArray<T> transpose(const NdArray<T>& a) {
  // A band of this many rows is read down its columns, which keeps its cache lines in use.
  constexpr std::size_t kBand = 16;
  require_equal(a.ndim(), 2, "transpose requires 2D array");
  const std::size_t rows = a.dims()[0];
  const std::size_t cols = a.dims()[1];
  auto result = NdArray<T>::uninitialized(Shape::d2(cols, rows));
  if (a.size() == 0) return result;

  const FlatElements<T> in = a.as_contiguous_slice();
  const std::span<T> out = result.as_mutable_slice();
  for (std::size_t top = 0; top < rows; top += kBand) {
    const std::size_t bottom = std::min(top + kBand, rows);
    for (std::size_t j = 0; j < cols; ++j) {
      for (std::size_t i = top; i < bottom; ++i) out[j * rows + i] = in[i * cols + j];
    }
  }
  return result;
}

template NdArray<double> matmul(const NdArray<double>&, const NdArray<double>&);
template NdArray<float> matmul(const NdArray<float>&, const NdArray<float>&);
template NdArray<double> outer(const NdArray<double>&, const NdArray<double>&);
template NdArray<float> outer(const NdArray<float>&, const NdArray<float>&);
template NdArray<double> diagonal(const NdArray<double>&, std::int64_t);
template NdArray<float> diagonal(const NdArray<float>&, std::int64_t);
template NdArray<double> transpose(const NdArray<double>&);
template NdArray<float> transpose(const NdArray<float>&);
template NdArray<std::int64_t> transpose(const NdArray<std::int64_t>&);

}  // namespace tamsket::linalg
