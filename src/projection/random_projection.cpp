#include "projection/random_projection.h"

#include <cmath>
#include <utility>

namespace tamsket {
namespace {

void normalize(std::vector<double>& values) {
  const double norm = std::sqrt(project_dense(values, values.data()));
  for (double& value : values) value /= norm;
}

DenseVector draw_dense(std::size_t dim, Generator& generator) {
  const NdArray<double> draws = generator.standard_normal(Shape::d1(dim));
  const std::span<const double> normals = draws.as_slice_unchecked();
  DenseVector dense(normals.begin(), normals.end());
  normalize(dense);
  return dense;
}

SparseVector draw_sparse(std::size_t dim, double density, Generator& generator) {
  require(dim > 0, "a sparse direction needs at least one dimension");
  SparseVector sparse{.indices = {}, .values = {}, .dim = dim};
  for (std::size_t i = 0; i < dim; ++i) {
    if (density > generator.next_f64()) {
      sparse.indices.push_back(i);
      sparse.values.push_back(generator.sample_normal_single());
    }
  }
  if (sparse.indices.empty()) {
    sparse.indices.push_back(generator.next_below(dim));
    sparse.values.push_back(1.0);
  }
  normalize(sparse.values);
  return sparse;
}

}  // namespace

ProjectionDirection generate_direction(std::size_t dim, ProjectionType type, Generator& generator) {
  if (const auto* sparse = std::get_if<SparseProjection>(&type)) {
    return {draw_sparse(dim, sparse->density, generator)};
  }
  return {draw_dense(dim, generator)};
}

RandomProjection RandomProjection::draw(std::size_t input_dim, std::size_t output_dim,
                                        ProjectionType type, Generator& generator) {
  require(std::holds_alternative<GaussianProjection>(type),
          "not implemented: Sparse projection matrix not yet supported, use generate_direction for "
          "tree splits");
  const double scale = 1.0 / std::sqrt(static_cast<double>(output_dim));
  NdArray<double> matrix = generator.standard_normal(Shape::d2(input_dim, output_dim));
  for (double& value : matrix.as_mutable_slice()) value *= scale;
  return {input_dim, output_dim, type, std::move(matrix)};
}

}  // namespace tamsket
