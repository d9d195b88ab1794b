#include "array/shape.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

#include "support/checked_size.h"

namespace tamsket {

Shape::Shape(Dims dims) : dims_(std::move(dims)) {
  for (const std::size_t dim : dims_) {
    size_ = checked_multiply(size_, std::max<std::size_t>(dim, 1));
  }
  if (std::ranges::count(dims_, std::size_t{0}) > 0) size_ = 0;
}

Dims Shape::strides_row_major() const {
  Dims strides(ndim());
  std::exclusive_scan(dims_.rbegin(), dims_.rend(), strides.rbegin(), std::size_t{1},
                      std::multiplies{});
  return strides;
}

std::optional<Shape> Shape::broadcast(const Shape& other) const {
  if (ndim() < other.ndim()) return other.broadcast(*this);
  Dims dims = dims_;
  const std::size_t leading = ndim() - other.ndim();
  for (std::size_t axis = 0; axis < other.ndim(); ++axis) {
    std::size_t& dim = dims[leading + axis];
    if (dim == 1) {
      dim = other[axis];
    } else if (other[axis] != 1 && other[axis] != dim) {
      return std::nullopt;
    }
  }
  return Shape(std::move(dims));
}

}  // namespace tamsket
