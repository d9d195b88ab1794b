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
  static BruteForce build(NdArray<T> data, const BuildOptions& options) {
    BruteForce index{PointSet<T>::in_row_order(std::move(data), options)};
    index.nodes = {{{0, index.n_points}}};
    index.leaf_size = index.n_points;
    index.data_is_reordered = true;
    return index;
  }
};

}  // namespace tamsket
