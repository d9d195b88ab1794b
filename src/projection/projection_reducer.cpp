#include "projection/projection_reducer.h"

#include "linalg/basic.h"

namespace tamsket {

std::pair<ProjectionReducer, NdArray<double>> ProjectionReducer::fit_transform(
    const NdArray<double>& data, std::size_t output_dim, ProjectionType type,
    Generator& generator) {
  require(data.ndim() >= 2, "Expected 2D array (n_points, dim)");
  ProjectionReducer reducer{RandomProjection::draw(data.dims()[1], output_dim, type, generator)};
  NdArray<double> reduced = reducer.transform(data);
  return {std::move(reducer), std::move(reduced)};
}

NdArray<double> ProjectionReducer::transform(const NdArray<double>& data) const {
  require(data.ndim() > 0, "Expected 1D or 2D array");
  const std::size_t width = data.dims()[data.ndim() == 1 ? 0 : 1];
  check_value(width == projection.input_dim, "Dimension mismatch: expected {}, got {}",
              projection.input_dim, width);
  return linalg::matmul(data, projection.matrix);
}

}  // namespace tamsket
