/// Combining an array, element by element, with a number or with another array. Each result is a
/// new owned array of whatever type `op` returns.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>

#include "array/broadcast.h"
#include "array/ndarray.h"

namespace tamsket::ops {

/// op(a[i], x).
template <Element A, Element X>
auto scalar_op_copy(const NdArray<A>& a, X x, auto op) {
  return a.map([=](A value) { return op(value, x); });
}

/// op(x, a[i]).
template <Element X, Element A>
auto scalar_op_copy(X x, const NdArray<A>& a, auto op) {
  return a.map([=](A value) { return op(x, value); });
}

/// op(a[i], b[i]) over the row-major orders, in the shape of `a`. The shapes are not compared and
/// nothing is broadcast: `b` only has to be long enough.
template <Element A, Element B, class Op>
auto pair_flat(const NdArray<A>& a, const NdArray<B>& b, Op op) {
  require_storage_length(std::min(a.size(), b.size()), a.size());
  auto result = NdArray<std::invoke_result_t<Op, A, B>>::uninitialized(a.shape());
  const FlatElements<A> left = a.as_contiguous_slice();
  const FlatElements<B> right = b.as_contiguous_slice();
  std::transform(left.begin(), left.end(), right.begin(), result.as_mutable_slice().begin(), op);
  return result;
}

/// op(a, b) under NumPy's broadcasting rule. Requires shapes that broadcast together.
template <Element A, Element B, class Op>
auto binary_op_copy(const NdArray<A>& a, const NdArray<B>& b, Op op) {
  if (a.shape() == b.shape()) return pair_flat(a, b, op);
  const std::optional<Shape> shape = a.shape().broadcast(b.shape());
  if (!shape) fail(ErrorKind::Internal, "Shapes are not broadcast-compatible");

  auto result = NdArray<std::invoke_result_t<Op, A, B>>::uninitialized(*shape);
  const auto out = result.as_mutable_slice();
  const FlatElements<A> left = a.as_contiguous_slice();
  const FlatElements<B> right = b.as_contiguous_slice();
  StridedIter left_rows(*shape, broadcast_strides(a.shape(), *shape));
  StridedIter right_rows(*shape, broadcast_strides(b.shape(), *shape));
  for (std::size_t done = 0; done < out.size(); done += left_rows.row_length()) {
    const A* const x = left.data() + left_rows.next_row();
    const B* const y = right.data() + right_rows.next_row();
    for (std::size_t i = 0; i < left_rows.row_length(); ++i) {
      out[done + i] = op(x[i * left_rows.row_stride()], y[i * right_rows.row_stride()]);
    }
  }
  return result;
}

}  // namespace tamsket::ops
