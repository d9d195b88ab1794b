/// The aggregate tree, which estimates the density for one kernel and one bandwidth.
///
/// It is split like a ball tree, but a node so tight that the moments of its points can stand in
/// for them, to within `atol`, becomes an *approximated* leaf, and its points are not kept. The
/// other leaves are *live*.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "spatial/spatial_tree.h"

namespace tamsket {

/// The range of a live leaf counts rows of the tree's `data`; every other range counts positions.
/// All distances are reported ones, from the node's `center`.
template <class T>
struct AggNode : SpatialNode {
  /// The greatest distance of a point.
  T radius = 0;
  /// The means of the second, third and fourth powers of the distances.
  double variance = 0;
  double moment3 = 0;
  double moment4 = 0;
  /// What approximating this node is expected to cost a density at most.
  double max_abs_error = 0;
};

struct AggOptions {
  KernelType kernel;
  /// A `ValueError` unless it is positive and finite.
  double bandwidth;
  /// A `ValueError` if it is negative or NaN.
  double atol;
};

template <class T>
struct AggTree {
  using value_type = T;

  std::vector<AggNode<T>> nodes{};
  /// The `center` of each node in turn.
  std::vector<T> centers{};
  /// The row of the point at each position, kept or not.
  std::vector<std::size_t> indices{};
  /// The points of the live leaves, from left to right. Always the tree's own.
  NdArray<T> data = NdArray<T>::zeros(Shape::d2(0, 0));
  std::size_t n_points = 0;
  std::size_t dim = 0;
  std::size_t leaf_size = 0;
  DistanceMetric metric = DistanceMetric::Euclidean;
  KernelType kernel = KernelType::Gaussian;
  double bandwidth = 0;
  double atol = 0;

  /// Requires at least one point, and that no coordinate is NaN unless there is only one.
  static AggTree build(Points<T> points, const BuildOptions& options, const AggOptions& density);

  std::span<const T> center(std::size_t node) const { return {centers.data() + node * dim, dim}; }

  bool is_approximated(const AggNode<T>& node) const { return atol > node.max_abs_error; }
  bool is_live_leaf(const AggNode<T>& node) const {
    return node.is_leaf() && !is_approximated(node);
  }
};

}  // namespace tamsket
