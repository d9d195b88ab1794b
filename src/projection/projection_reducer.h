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

  /// Requires a matrix of `projection.input_dim` columns.
  NdArray<double> transform(const NdArray<double>& data) const;
};

/// The second dimension of `data`, which is required to have one.
std::size_t row_width(const NdArray<double>& data);

}  // namespace tamsket
