/// The k-d tree: each node halves its points along the axis on which they spread widest, and keeps
/// the tightest box around them.
#pragma once

#include <cstddef>
#include <vector>

#include "spatial/spatial_tree.h"

namespace tamsket {

template <class T>
struct KDNode : SpatialNode {
  /// The widest axis, in a leaf too.
  std::size_t axis = 0;
  /// The median on that axis, or 0 in a leaf.
  T split = 0;
};

template <class T>
struct KDTree : PointSet<T> {
  std::vector<KDNode<T>> nodes{};
  /// For each node in turn, its `bbox_min` and then its `bbox_max`: the least and the greatest
  /// coordinates of its points, NaN aside. Where there is none, they are +infinity and -infinity.
  std::vector<T> boxes{};

  /// Requires that no node that is split has a NaN on its axis.
  static KDTree build(Points<T> points, const BuildOptions& options);

  /// Rounding cannot lift these bounds above a point's distance: each of their terms is at most the
  /// point's, and the terms are added in the same order.
  TraversalPlan<T> plan_traversal(const KDNode<T>& node, const Query<T>& query) const {
    const bool left_is_near = node.split > query.point[node.axis];
    const std::size_t near = left_is_near ? node.left : node.right;
    const std::size_t far = left_is_near ? node.right : node.left;
    return {{near, query.ruler.to_box(query.point, box(near))},
            {far, query.ruler.to_box(query.point, box(far))}};
  }

 private:
  const T* box(std::size_t node) const { return boxes.data() + node * 2 * this->dim; }
};

}  // namespace tamsket
