#include "projection/projection_reducer.h"

#include "linalg/basic.h"

namespace tamsket {

std::size_t row_width(const NdArray<double>& data) {
  require(data.ndim() >= 2, "Expected 2D array (n_points, dim)");
  return data.dims()[1];
}

std::pair<ProjectionReducer, NdArray<double>> ProjectionReducer::fit_transform(
    const NdArray<double>& data, std::size_t output_dim, ProjectionType type,
    Generator& generator) {
  ProjectionReducer reducer{RandomProjection::draw(row_width(data), output_dim, type, generator)};
  NdArray<double> reduced = reducer.transform(data);
  return {std::move(reducer), std::move(reduced)};
}

NdArray<double> ProjectionReducer::transform(const NdArray<double>& data) const {
  const std::size_t width = row_width(data);
  require_equal(width, projection.input_dim, "Data dim {} doesn't match projection input_dim {}",
                width, projection.input_dim);
  return linalg::matmul(data, projection.matrix);
}

}  // namespace tamsket
