#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "array/ndarray.h"
#include "python/binding/class_builder.h"

namespace tamsket::python {

/// The neighbours that one query or a batch has found: their rows and their distances, query after
/// query, in two owned arrays of one shape. It never changes.
struct PySpatialResult {
  static constexpr const char* kPythonName = "tamsket._core.spatial.SpatialResult";
  static void define(ClassBuilder<PySpatialResult>& cls);

  /// One query, with flat arrays.
  static PySpatialResult from_single(NdArray<std::int64_t> indices, NdArray<double> distances);
  /// As many queries as the matrices have rows.
  static PySpatialResult from_batch_knn(NdArray<std::int64_t> indices, NdArray<double> distances);
  /// One query for each of the `counts`, which must add up to the length of the flat arrays.
  static PySpatialResult from_batch_radius(NdArray<std::int64_t> indices, NdArray<double> distances,
                                           NdArray<std::int64_t> counts);

  NdArray<std::int64_t> indices;
  NdArray<double> distances;
  /// Without them, all queries have the same number of neighbours.
  std::optional<NdArray<std::int64_t>> counts;
  std::size_t n_queries;
};

}  // namespace tamsket::python
