/// Random directions, on which trees split their points, and random projection matrices. All of
/// them are float64, whatever the type of the points.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>
#include <variant>
#include <vector>

#include "array/ndarray.h"
#include "random/generator.h"

namespace tamsket {

/// Every coordinate is drawn from the standard normal distribution.
struct GaussianProjection {};

/// Each coordinate is drawn with the probability `density`, and is otherwise zero.
struct SparseProjection {
  double density = 0;
};

using ProjectionType = std::variant<GaussianProjection, SparseProjection>;

using DenseVector = std::vector<double>;

/// The nonzero coordinates of a vector of `dim`: coordinate `indices[k]` is `values[k]`.
struct SparseVector {
  std::vector<std::size_t> indices;
  std::vector<double> values;
  std::size_t dim = 0;
};

/// No direction: it projects every point to 0.
struct EmptyDirection {};

/// The sum of `weights[j] * point[j]`, one term after another in float64.
template <std::floating_point T>
double project_dense(std::span<const double> weights, const T* point) {
  double sum = -0.0;
  for (std::size_t j = 0; j < weights.size(); ++j) sum += point[j] * weights[j];
  return sum;
}

/// The sum of `values[k] * point[indices[k]]`, one term after another in float64.
template <std::floating_point T>
double project_sparse(const std::size_t* indices, std::span<const double> values, const T* point) {
  double sum = -0.0;
  for (std::size_t k = 0; k < values.size(); ++k) sum += values[k] * point[indices[k]];
  return sum;
}

/// A unit vector, or none. The points projected on it must have its dimension; that is not checked.
struct ProjectionDirection {
  std::variant<DenseVector, SparseVector, EmptyDirection> vector = EmptyDirection{};

  /// The projection of `point`, the same to the bit on every processor.
  template <std::floating_point T>
  double project_t(const T* point) const {
    if (const auto* dense = std::get_if<DenseVector>(&vector)) return project_dense(*dense, point);
    if (const auto* sparse = std::get_if<SparseVector>(&vector)) {
      return project_sparse(sparse->indices.data(), sparse->values, point);
    }
    return 0.0;
  }

  /// The same, with a dense product left to the `kernels` of `with_kernels`. That is faster, and
  /// can differ from `project_t` in the last bits.
  template <class Kernels>
  double project(Kernels kernels, const double* point) const {
    const auto* dense = std::get_if<DenseVector>(&vector);
    return dense ? kernels.dot(point, dense->data(), dense->size()) : project_t(point);
  }
};

/// A random direction in a space of `dim` coordinates. A sparse one has at least one coordinate,
/// and so requires `dim` > 0.
ProjectionDirection generate_direction(std::size_t dim, ProjectionType type, Generator& generator);

/// A matrix that takes rows of `input_dim` values to rows of `output_dim`, and keeps their lengths
/// on average.
struct RandomProjection {
  std::size_t input_dim = 0;
  std::size_t output_dim = 0;
  ProjectionType projection_type{};
  NdArray<double> matrix = NdArray<double>::zeros(Shape::d2(0, 0));

  /// Requires the Gaussian type.
  static RandomProjection draw(std::size_t input_dim, std::size_t output_dim, ProjectionType type,
                               Generator& generator);
};

}  // namespace tamsket
