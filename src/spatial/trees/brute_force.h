/// The index without a tree: a search measures every point, in row order.
#pragma once

#include <utility>
#include <vector>

#include "spatial/spatial_tree.h"

namespace tamsket {

struct BFNode : PositionRange {};

template <class T>
struct BruteForce : PointSet<T> {
  /// Just one, over all the points.
  std::vector<BFNode> nodes{};

  /// The leaf size of the `options` is replaced by the number of points.
  static BruteForce build(Points<T> points, const BuildOptions& options) {
    return PointSet<T>::template build<BruteForce>(points, options, [](BruteForce& index) {
      index.nodes = {{{0, index.n_points}}};
      index.leaf_size = index.n_points;
      index.data_is_reordered = true;
    });
  }
};

}  // namespace tamsket
