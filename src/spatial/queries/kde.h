/// Kernel density: the sum of the kernel's weights of all points, in float64 for any index.
#pragma once

#include <cstddef>
#include <span>

#include "spatial/queries/batch.h"
#include "spatial/queries/density_kernel.h"
#include "spatial/spatial_tree.h"

namespace tamsket {

template <SpatialTree Tree>
class KdeQuery {
 public:
  using T = typename Tree::value_type;

  KdeQuery(const Tree& tree, DensityKernel kernel)
      : tree_(tree), query_{{tree.metric, tree.dim}, Bounds::Estimated}, kernel_(kernel) {}

  double operator()(const T* point) {
    query_.point = point;
    double density = 0;
    walk_depth_first(
        tree_, kRoot, query_,
        [&](Branch<T> child) {
          const auto count = static_cast<double>(tree_.nodes[child.node].size());
          return weight(child.bound) * count >= kNegligibleWeight;
        },
        [&](PositionRange leaf) { density = add_leaf(density, leaf); });
    return density;
  }

 private:
  double weight(T working) const { return kernel_.weight(reported_from_working(tree_, working)); }

  double add_leaf(double density, PositionRange leaf) const {
    query_.ruler.scan(
        query_.point, tree_.points(), leaf.start, leaf.end,
        [&](std::size_t, T reduced) { density += weight(working_from_reduced(tree_, reduced)); });
    return density;
  }

  const Tree& tree_;
  Query<T> query_;
  DensityKernel kernel_;
};

/// The density at each query.
template <SpatialTree Tree>
NdArray<double> kernel_density(const Tree& tree, const NdArray<typename Tree::value_type>& queries,
                               DensityKernel kernel, bool normalize) {
  NdArray<double> densities = QueryBatch(queries, tree).values(KdeQuery(tree, kernel));
  if (normalize) kernel.normalize(densities.as_mutable_slice(), tree.dim);
  return densities;
}

/// The density at each point of the index, by row.
template <SpatialTree Tree>
NdArray<double> kernel_density(const Tree& tree, DensityKernel kernel, bool normalize) {
  NdArray<double> as_stored = kernel_density(tree, tree.data, kernel, normalize);
  if (!tree.data_is_reordered) return as_stored;
  auto by_row = NdArray<double>::uninitialized(as_stored.shape());
  const std::span<const double> from = as_stored.as_slice_unchecked();
  const std::span<double> to = by_row.as_mutable_slice();
  for (std::size_t position = 0; position < from.size(); ++position) {
    to[tree.indices[position]] = from[position];
  }
  return by_row;
}

}  // namespace tamsket
