#include "python/spatial/py_index.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "python/array/array_like.h"
#include "python/spatial/index_construction.h"
#include "python/spatial/options.h"
#include "python/spatial/persistence.h"
#include "python/spatial/result.h"
#include "spatial/queries/agg_kde.h"
#include "spatial/queries/ann.h"
#include "spatial/queries/kde.h"
#include "spatial/queries/knn.h"
#include "spatial/queries/radius.h"
#include "support/checked_size.h"

namespace tamsket::python {
namespace {

template <class Tree>
auto query_matrix(const ArrayLike& query, const Tree& tree) {
  return query.into_spatial_query_ndarray<typename Tree::value_type>(tree.dim);
}

// One query gets the same form of answer whether it came as a point or as a matrix of one row.

PySpatialResult to_result(Neighbors found) {
  const auto make =
      found.indices.ndim() == 1 ? &PySpatialResult::from_single : &PySpatialResult::from_batch_knn;
  return make(std::move(found.indices), std::move(found.distances));
}

PySpatialResult to_result(RaggedNeighbors found) {
  if (found.counts.size() == 1) return to_result(static_cast<Neighbors&&>(found));
  return PySpatialResult::from_batch_radius(std::move(found.indices), std::move(found.distances),
                                            std::move(found.counts));
}

Ref to_result(NdArray<double> densities) {
  return densities.size() == 1 ? to_python(densities.as_slice_unchecked().front())
                               : to_python(std::move(densities));
}

template <template <class> class Index>
PySpatialResult query_knn(const PyIndex<Index>& self, const ArrayLike& query, std::size_t k) {
  return to_result(self.visit(
      [&](const auto& tree) { return query_knn_batch(tree, query_matrix(query, tree), k); }));
}

template <template <class> class Index>
PySpatialResult query_ann(const PyIndex<Index>& self, const ArrayLike& query, std::size_t k,
                          std::optional<std::size_t> n_candidates,
                          std::optional<std::size_t> n_probes) {
  const std::size_t candidates = n_candidates.value_or(2 * std::min(k, kMaxSize));
  return to_result(self.visit([&](const auto& tree) {
    const auto queries = query_matrix(query, tree);
    return n_probes ? query_ann_stochastic_batch(tree, queries, k, candidates, *n_probes)
                    : query_ann_batch(tree, queries, k, candidates);
  }));
}

template <template <class> class Index>
PySpatialResult query_radius(const PyIndex<Index>& self, const ArrayLike& query, double radius) {
  if (radius < 0) radius = -1;  // In float32 a tiny one would become zero, which finds points.
  return to_result(self.visit([&]<class T>(const Index<T>& tree) {
    return query_radius_batch(tree, query_matrix(query, tree), static_cast<T>(radius));
  }));
}

/// The densities at the `queries`, or without them at the index's own points.
template <template <class> class Index>
Ref densities(const PyIndex<Index>& self, const std::optional<ArrayLike>& queries,
              auto... settings) {
  return to_result(self.visit([&](const auto& tree) {
    return queries ? kernel_density(tree, query_matrix(*queries, tree), settings...)
                   : kernel_density(tree, settings...);
  }));
}

template <template <class> class Index>
Ref exact_density(const PyIndex<Index>& self, const std::optional<ArrayLike>& queries,
                  std::optional<double> bandwidth, const std::optional<std::string>& kernel,
                  std::optional<bool> normalize) {
  const DensityKernel chosen{parse_kernel(kernel.value_or("gaussian")), bandwidth.value_or(1.0)};
  return densities(self, queries, chosen, normalize.value_or(false));
}

/// `normalize` is true when it is left out, but false when it is None.
Ref aggregate_density(const PyAggTree& self, const std::optional<ArrayLike>& queries,
                      std::optional<bool> normalize) {
  return densities(self, queries, normalize.value_or(false));
}

template <template <class> class Index>
NdArray<double> get_tree_data(const PyIndex<Index>& self, const std::optional<ArrayLike>& indices) {
  return self.visit([&](const auto& tree) {
    return indices ? tree.select_rows(indices->view<std::int64_t>().as_slice_unchecked())
                   : tree.all_rows();
  });
}

template <template <class> class Index>
std::string_view dtype(const PyIndex<Index>& self) {
  if (!self.state) return "uninitialized";
  return self.visit([]<class T>(const Index<T>&) -> std::string_view { return kDtypeName<T>; });
}

template <class Py, class... Classes>
constexpr bool kIsOneOf = (std::same_as<Py, Classes> || ...);

}  // namespace

template <template <class> class Index>
void PyIndex<Index>::define(ClassBuilder<PyIndex>& cls) {
  define_construction(cls);
  define_persistence(cls);
  cls.template property<&dtype<Index>>("dtype");
  if constexpr (kIsOneOf<PyIndex, PyAggTree>) {
    cls.template method<"kernel_density($self, queries=None, normalize=True)",
                        &aggregate_density>();
  } else {
    cls.template method<"query_knn($self, query, k)", &query_knn<Index>>();
    cls.template method<"query_radius($self, query, radius)", &query_radius<Index>>();
    cls.template method<"data($self, indices=None)", &get_tree_data<Index>>();
  }
  if constexpr (kIsOneOf<PyIndex, PyKDTree, PyBallTree, PyRPTree>) {
    cls.template method<"query_ann($self, query, k, n_candidates=None, n_probes=None)",
                        &query_ann<Index>>();
  }
  if constexpr (kIsOneOf<PyIndex, PyKDTree, PyBallTree, PyVPTree, PyBruteForce>) {
    cls.template method<
        "kernel_density($self, queries=None, bandwidth=None, kernel=None, normalize=None)",
        &exact_density<Index>>();
  }
}

template struct PyIndex<KDTree>;
template struct PyIndex<BallTree>;
template struct PyIndex<VPTree>;
template struct PyIndex<RPTree>;
template struct PyIndex<AggTree>;
template struct PyIndex<BruteForce>;

}  // namespace tamsket::python
