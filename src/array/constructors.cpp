#include "array/constructors.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "array/broadcast.h"

namespace tamsket {

NdArray<double> linspace(const NdArray<double>& start, const NdArray<double>& stop,
                         std::int64_t num) {
  check_value(num >= 2, "num must be >= 2");
  const std::optional<Shape> common = start.shape().broadcast(stop.shape());
  if (!common) fail(ErrorKind::Value, "start and stop shapes are not broadcastable");

  Dims dims = common->dims();
  dims.insert(dims.begin(), static_cast<std::size_t>(num));
  auto result = NdArray<double>::uninitialized(Shape(std::move(dims)));
  const NdArray<double> starts = broadcast_to(start, *common);
  const NdArray<double> stops = broadcast_to(stop, *common);
  const std::span<const double> from = starts.as_slice_unchecked();
  const std::span<const double> to = stops.as_slice_unchecked();
  const std::span<double> out = result.as_mutable_slice();
  for (std::size_t step = 0, done = 0; done < out.size(); ++step) {
    const double t = static_cast<double>(step) / static_cast<double>(num - 1);
    for (std::size_t j = 0; j < from.size(); ++j) out[done++] = (to[j] - from[j]) * t + from[j];
  }
  return result;
}

NdArray<double> column_stack(std::span<const NdArray<double>> arrays) {
  const auto width = [](const NdArray<double>& a) { return a.ndim() == 1 ? 1 : a.dims()[1]; };
  for (const NdArray<double>& a : arrays) {
    require(a.ndim() == 1 || a.ndim() == 2, "column_stack only supports 1D and 2D arrays");
  }
  const std::size_t rows = arrays.front().dims()[0];
  std::size_t cols = 0;
  for (const NdArray<double>& a : arrays) {
    require_equal(a.dims()[0], rows, "All arrays must have the same number of rows");
    cols = checked_add(cols, width(a));
  }

  auto result = NdArray<double>::uninitialized(Shape::d2(rows, cols));
  double* const out = result.as_mutable_slice().data();
  std::size_t left = 0;
  for (const NdArray<double>& a : arrays) {
    const FlatElements<double> in = a.as_contiguous_slice();
    const std::size_t n = width(a);
    for (std::size_t row = 0; row * n < in.size(); ++row) {
      std::copy_n(in.data() + row * n, n, out + row * cols + left);
    }
    left += n;
  }
  return result;
}

}  // namespace tamsket
