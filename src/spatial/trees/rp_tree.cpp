#include "spatial/trees/rp_tree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

#include "spatial/trees/builder.h"

namespace tamsket {
namespace {

template <class T>
std::optional<std::size_t> rp_split(RPTree<T>& tree, Builder<T, double>& builder, RPNode& node) {
  if (node.size() <= tree.leaf_size) return std::nullopt;
  node.direction = generate_direction(tree.dim, tree.projection_type, tree.rng);
  node.split = builder.split_at_median(
      node, [&direction = node.direction](const T* point) { return direction.project_t(point); });
  return middle(node);
}

/// Calls `visit(coordinate, weight)` for the coordinates that the direction reads.
template <class Visit>
void for_each_weight(const ProjectionDirection& direction, Visit visit) {
  if (const auto* dense = std::get_if<DenseVector>(&direction.vector)) {
    for (std::size_t j = 0; j < dense->size(); ++j) visit(j, (*dense)[j]);
  } else if (const auto* sparse = std::get_if<SparseVector>(&direction.vector)) {
    for (std::size_t k = 0; k < sparse->values.size(); ++k) {
      visit(sparse->indices[k], sparse->values[k]);
    }
  }
}

/// A certain bound of the reduced distance to any point whose projection is `gap` from the query's.
template <class T>
T bound_across(const RPTree<T>& tree, const ProjectionDirection& direction, const T* query,
               double gap) {
  double weight_sum = 0;
  double greatest_weight = 0;
  double term_sum = 0;
  for_each_weight(direction, [&](std::size_t j, double weight) {
    weight_sum += std::abs(weight);
    greatest_weight = std::max(greatest_weight, std::abs(weight));
    term_sum += std::abs(weight * query[j]);
  });
  // The most that a step of unit length, in this metric, can change a projection.
  const double slope = tree.metric == DistanceMetric::Manhattan   ? greatest_weight
                       : tree.metric == DistanceMetric::Chebyshev ? weight_sum
                                                                  : 1.0;
  // Far from the origin, the projections' own rounding errors can be most of the gap.
  const double sure_gap = positive_part(gap - term_sum * rounding_allowance<double>(tree.dim));
  const T distance = static_cast<T>(sure_gap / slope) * (1 - rounding_allowance<T>(tree.dim));
  return reduced_from_true(tree.metric, positive_part(distance));
}

}  // namespace

template <class T>
RPTree<T> RPTree<T>::build(Points<T> points, const BuildOptions& options,
                           ProjectionType projection_type, std::uint64_t seed) {
  return PointSet<T>::template build<RPTree>(points, options, [&](RPTree& tree) {
    tree.projection_type = projection_type;
    tree.rng = Generator::from_seed(seed);
    grow<double>(tree, rp_split<T>);
  });
}

template <class T>
TraversalPlan<T> RPTree<T>::plan_traversal(const RPNode& node, const Query<T>& query) const {
  const double projection = node.direction.project_t(query.point);
  const double gap = std::abs(projection - node.split);
  const T far_bound = query.bounds == Bounds::Estimated
                          ? static_cast<T>(gap * gap)
                          : bound_across(*this, node.direction, query.point, gap);
  if (projection <= node.split) return {{node.left, 0}, {node.right, far_bound}};
  return {{node.right, 0}, {node.left, far_bound}};
}

template struct RPTree<double>;
template struct RPTree<float>;

}  // namespace tamsket
