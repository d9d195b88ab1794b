#include "python/spatial/result.h"

#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "python/array/py_array.h"
#include "stats/stats.h"

namespace tamsket::python {
namespace {

using Indices = std::span<const std::int64_t>;
using Distances = std::span<const double>;

/// A float for one query, and an array for any other number.
using PerQuery = std::variant<double, NdArray<double>>;

/// Calls `visit(query number, its indices, its distances)` for each query in turn.
void for_each_query(const PySpatialResult& self, auto visit) {
  const Indices indices = self.indices.as_slice_unchecked();
  const Distances distances = self.distances.as_slice_unchecked();
  std::size_t start = 0;
  for (std::size_t query = 0; query < self.n_queries; ++query) {
    const std::size_t length =
        self.counts ? self.counts->as_slice_unchecked()[query] : self.indices.dims().back();
    visit(query, indices.subspan(start, length), distances.subspan(start, length));
    start += length;
  }
}

PerQuery scalar_or_array(const PySpatialResult& self, auto statistic) {
  auto values = NdArray<double>::uninitialized(Shape::d1(self.n_queries));
  const std::span<double> out = values.as_mutable_slice();
  for_each_query(self, [&](std::size_t query, Indices, Distances distances) {
    out[query] = statistic(distances);
  });
  if (self.n_queries == 1) return out[0];
  return values;
}

template <double (*kStatistic)(Distances)>
PerQuery per_query(const PySpatialResult& self) {
  return scalar_or_array(self, kStatistic);
}

double count(Distances distances) { return static_cast<double>(distances.size()); }

PerQuery quantile(const PySpatialResult& self, double q) {
  check_value(q >= 0 && q <= 1, "quantile must be between 0 and 1");
  return scalar_or_array(self, [q](Distances distances) { return stats::quantile(distances, q); });
}

template <class T>
NdArray<T> copy_of(std::span<const T> values) {
  return NdArray<T>(std::vector<T>(values.begin(), values.end()));
}

std::vector<Ref> split(const PySpatialResult& self) {
  std::vector<Ref> parts;
  parts.reserve(self.n_queries);
  for_each_query(self, [&](std::size_t, Indices indices, Distances distances) {
    parts.push_back(to_python(PySpatialResult::from_single(copy_of(indices), copy_of(distances))));
  });
  return parts;
}

bool is_empty(const PySpatialResult& self) { return self.indices.size() == 0; }

/// Sets `mean`, which must be zero, to the mean of these `rows` of `elements`, or NaN of no rows.
void average_rows(std::span<const double> elements, Indices rows, std::span<double> mean) {
  const std::size_t dim = mean.size();
  const std::size_t n_rows = elements.size() / dim;
  for (const auto row : rows) {
    require(static_cast<std::size_t>(row) < n_rows, "neighbour {} is not among the {} rows of data",
            row, n_rows);
    for (std::size_t j = 0; j < dim; ++j) mean[j] += elements[row * dim + j];
  }
  for (double& sum : mean) {
    sum = rows.empty() ? stats::kNan : sum / static_cast<double>(rows.size());
  }
}

NdArray<double> centroid(const PySpatialResult& self, const PyArray& data) {
  const NdArray<double>& points = data.as<double>();
  require(points.ndim() >= 2, "Expected 2D array (n_points, dim)");
  const std::size_t dim = points.dims()[1];
  auto centroids =
      NdArray<double>::zeros(self.n_queries == 1 ? Shape::d1(dim) : Shape::d2(self.n_queries, dim));
  if (centroids.size() == 0) return centroids;

  const FlatElements<double> elements = points.as_contiguous_slice();
  for_each_query(self, [&](std::size_t query, Indices rows, Distances) {
    average_rows(elements, rows, centroids.as_mutable_slice().subspan(query * dim, dim));
  });
  return centroids;
}

template <auto kArray>
auto copy_array(const PySpatialResult& self) {
  return (self.*kArray).to_contiguous();
}

std::optional<NdArray<std::int64_t>> copy_counts(const PySpatialResult& self) {
  if (!self.counts) return std::nullopt;
  return self.counts->to_contiguous();
}

}  // namespace

PySpatialResult PySpatialResult::from_single(NdArray<std::int64_t> indices,
                                             NdArray<double> distances) {
  return {std::move(indices), std::move(distances), std::nullopt, 1};
}

PySpatialResult PySpatialResult::from_batch_knn(NdArray<std::int64_t> indices,
                                                NdArray<double> distances) {
  const std::size_t n_queries = indices.dims()[0];
  return {std::move(indices), std::move(distances), std::nullopt, n_queries};
}

PySpatialResult PySpatialResult::from_batch_radius(NdArray<std::int64_t> indices,
                                                   NdArray<double> distances,
                                                   NdArray<std::int64_t> counts) {
  const std::size_t n_queries = counts.size();
  return {std::move(indices), std::move(distances), std::move(counts), n_queries};
}

void PySpatialResult::define(ClassBuilder<PySpatialResult>& cls) {
  cls.method<"count($self)", &per_query<&count>>();
  cls.method<"split($self)", &split>();
  cls.method<"is_empty($self)", &is_empty>();
  cls.method<"min($self)", &per_query<&stats::min<double>>>();
  cls.method<"max($self)", &per_query<&stats::max<double>>>();
  cls.method<"radius($self)", &per_query<&stats::max<double>>>();
  cls.method<"mean($self)", &per_query<&stats::mean<double>>>();
  cls.method<"median($self)", &per_query<&stats::median>>();
  cls.method<"var($self)", &per_query<&stats::var>>();
  cls.method<"std($self)", &per_query<&stats::std_dev>>();
  cls.method<"quantile($self, q)", &quantile>();
  cls.method<"centroid($self, data)", &centroid>();
  cls.property<&copy_array<&PySpatialResult::indices>>("indices");
  cls.property<&copy_array<&PySpatialResult::distances>>("distances");
  cls.property<&copy_counts>("counts");
}

}  // namespace tamsket::python
