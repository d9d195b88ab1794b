#include "array/views.h"

#include <utility>

namespace tamsket {

Selection Selection::of(const Dims& array_strides, std::span<const AxisIndex> axes) {
  require_equal(axes.size(), array_strides.size(), "axes.len() must equal ndim");
  Dims dims;
  Dims strides;
  std::size_t first = 0;
  for (std::size_t axis = 0; axis < axes.size(); ++axis) {
    first += axes[axis].start * array_strides[axis];
    if (!axes[axis].keeps_axis) continue;
    dims.push_back(axes[axis].length);
    strides.push_back(static_cast<std::size_t>(axes[axis].step) * array_strides[axis]);
  }
  Shape shape(std::move(dims));
  // An empty slice may start anywhere, on the axis or off it.
  if (shape.size() == 0) first = 0;
  return {.shape = std::move(shape), .strides = std::move(strides), .first = first};
}

std::size_t Selection::extent() const {
  if (shape.size() == 0) return 0;
  std::size_t last = 0;
  for (std::size_t axis = 0; axis < shape.ndim(); ++axis) last += (shape[axis] - 1) * strides[axis];
  return last + 1;
}

}  // namespace tamsket
