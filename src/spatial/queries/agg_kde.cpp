#include "spatial/queries/agg_kde.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "spatial/queries/batch.h"
#include "spatial/queries/density_kernel.h"

namespace tamsket {
namespace {

/// The mean weight of a leaf's points, by expanding the kernel about the centre's `distance`.
template <class T>
double mean_weight(DensityKernel kernel, double distance, const AggNode<T>& leaf) {
  const double h = kernel.bandwidth;
  const double v = distance / h;
  const double weight = kernel.weight(distance);
  // The kernel's derivatives by the distance, the last two divided by their factorials.
  double second = 0;
  double third = 0;
  double fourth = 0;
  if (kernel.type == KernelType::Gaussian) {
    second = ((v * v) / (h * h) - 1 / (h * h)) * weight;
    third = (3 * v - v * (v * v)) / (h * (h * h)) * weight * (1.0 / 6);
    fourth = ((v * v) * (v * v) - 6 * (v * v) + 3) * weight / (h * (h * h) * h) * (1.0 / 24);
  } else if (kernel.type == KernelType::Epanechnikov && v < 1) {
    second = -1.5 / (h * h);
  }
  return weight + 0.5 * second * leaf.variance + third * leaf.moment3 + fourth * leaf.moment4;
}

template <class T>
class AggKdeQuery {
 public:
  explicit AggKdeQuery(const AggTree<T>& tree)
      : tree_(tree), ruler_(tree.metric, tree.dim), kernel_{tree.kernel, tree.bandwidth} {}

  double operator()(const T* query) const { return kde_recursive(kRoot, query, 0); }

 private:
  /// Adds the subtree's share to `density`.
  double kde_recursive(std::size_t number, const T* query, double density) const {
    const AggNode<T>& node = tree_.nodes[number];
    if (tree_.is_live_leaf(node)) return add_points(node, query, density);

    const auto count = static_cast<double>(node.size());
    const T to_center = reported_distance(
        tree_.metric, ruler_.reduced_distance(query, tree_.center(number).data()));
    if (node.is_leaf()) return density + count * mean_weight(kernel_, to_center, node);
    if (count * kernel_.weight(lower_bound(to_center, node.radius)) < kNegligibleWeight) {
      return density;
    }
    return kde_recursive(node.right, query, kde_recursive(node.left, query, density));
  }

  double add_points(PositionRange live_rows, const T* query, double density) const {
    const Rows<T> rows{tree_.data.storage().data(), nullptr, tree_.dim};
    ruler_.scan(query, rows, live_rows.start, live_rows.end, [&](std::size_t, T reduced) {
      density += kernel_.weight(reported_distance(tree_.metric, reduced));
    });
    return density;
  }

  /// In reported units, which under Cosine can be subtracted only as chords.
  T lower_bound(T to_center, T radius) const {
    const DistanceMetric metric = tree_.metric;
    const T gap =
        positive_part(true_from_reported(metric, to_center) - true_from_reported(metric, radius));
    return metric == DistanceMetric::Cosine ? reported_distance(metric, gap * gap) : gap;
  }

  const AggTree<T>& tree_;
  Ruler<T> ruler_;
  DensityKernel kernel_;
};

/// Calls `visit(node number)` for each leaf below `number`, from left to right.
template <class T, class Visit>
void for_each_leaf(const AggTree<T>& tree, std::size_t number, const Visit& visit) {
  const AggNode<T>& node = tree.nodes[number];
  if (node.is_leaf()) return visit(number);
  for_each_leaf(tree, node.left, visit);
  for_each_leaf(tree, node.right, visit);
}

}  // namespace

template <class T>
NdArray<double> kernel_density(const AggTree<T>& tree, const NdArray<T>& queries, bool normalize) {
  NdArray<double> densities = QueryBatch(queries, tree).values(AggKdeQuery(tree));
  if (normalize) {
    DensityKernel{tree.kernel, tree.bandwidth}.normalize(densities.as_mutable_slice(), tree.dim);
  }
  return densities;
}

template <class T>
NdArray<double> kernel_density(const AggTree<T>& tree, bool normalize) {
  // The sites are the kept points and the centres that stand for the others, in the leaves' order.
  std::vector<T> sites;
  std::size_t n_sites = 0;
  std::vector<std::size_t> site_at_position;
  for_each_leaf(tree, kRoot, [&](std::size_t number) {
    const AggNode<T>& leaf = tree.nodes[number];
    const bool is_live = tree.is_live_leaf(leaf);
    const std::span<const T> coordinates =
        is_live
            ? tree.data.as_slice_unchecked().subspan(leaf.start * tree.dim, leaf.size() * tree.dim)
            : tree.center(number);
    sites.insert(sites.end(), coordinates.begin(), coordinates.end());
    for (std::size_t i = 0; i < leaf.size(); ++i) {
      site_at_position.push_back(n_sites + (is_live ? i : 0));
    }
    n_sites += is_live ? leaf.size() : 1;
  });

  const NdArray<double> at_sites =
      kernel_density(tree, NdArray<T>(Shape::d2(n_sites, tree.dim), std::move(sites)), normalize);
  std::vector<double> by_row(tree.n_points);
  for (std::size_t position = 0; position < tree.n_points; ++position) {
    by_row[tree.indices[position]] = at_sites.as_slice_unchecked()[site_at_position[position]];
  }
  return NdArray<double>(std::move(by_row));
}

template NdArray<double> kernel_density(const AggTree<double>&, const NdArray<double>&, bool);
template NdArray<double> kernel_density(const AggTree<float>&, const NdArray<float>&, bool);
template NdArray<double> kernel_density(const AggTree<double>&, bool);
template NdArray<double> kernel_density(const AggTree<float>&, bool);

}  // namespace tamsket
