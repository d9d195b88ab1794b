#pragma once

#include <cstddef>
#include <utility>

#include "array/ndarray.h"
#include "projection/random_projection.h"
#include "random/generator.h"

namespace tamsket {

/// Lowers the dimension of rows by a fixed random projection.
struct ProjectionReducer {
  RandomProjection projection;

  /// A reducer for rows as wide as those of the matrix `data`, and what it makes of them.
  static std::pair<ProjectionReducer, NdArray<double>> fit_transform(const NdArray<double>& data,
                                                                     std::size_t output_dim,
                                                                     ProjectionType type,
                                                                     Generator& generator);

  /// Reduces one vector, or each row of a matrix. A `ValueError` unless they are `input_dim` wide.
  NdArray<double> transform(const NdArray<double>& data) const;
};

}  // namespace tamsket
