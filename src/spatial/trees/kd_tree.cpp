#include "spatial/trees/kd_tree.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "spatial/trees/builder.h"

namespace tamsket {
namespace {

template <class T>
void find_box(const Rows<T>& points, PositionRange range, std::span<T> low, std::span<T> high) {
  std::ranges::fill(low, std::numeric_limits<T>::infinity());
  std::ranges::fill(high, -std::numeric_limits<T>::infinity());
  // Several points to a step, or each edge would wait on its own last trip through memory.
  std::array<const T*, 4> group;
  for (std::size_t p = range.start; p < range.end; p += group.size()) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      group[i] = points[std::min(p + i, range.end - 1)];
    }
    for (std::size_t j = 0; j < low.size(); ++j) {
      T least = low[j];
      T greatest = high[j];
      for (const T* point : group) {
        least = std::min(least, point[j]);
        greatest = std::max(greatest, point[j]);
      }
      low[j] = least;
      high[j] = greatest;
    }
  }
}

/// The first of the axes with the greatest positive spread, or else 0.
template <class T>
std::size_t widest_axis(std::span<const T> low, std::span<const T> high) {
  std::size_t axis = 0;
  T widest = 0;
  for (std::size_t j = 0; j < low.size(); ++j) {
    if (high[j] - low[j] > widest) {
      axis = j;
      widest = high[j] - low[j];
    }
  }
  return axis;
}

template <class T>
std::optional<std::size_t> make_node(KDTree<T>& tree, Builder<T>& builder, KDNode<T>& node) {
  const std::span<T> box = extend(tree.boxes, 2 * tree.dim);
  find_box(builder.points(), node, box.first(tree.dim), box.last(tree.dim));
  node.axis = widest_axis<T>(box.first(tree.dim), box.last(tree.dim));
  if (node.size() <= tree.leaf_size) return std::nullopt;

  require(tree.dim > 0, "cannot split points that have no coordinates: index out of range");
  node.split =
      builder.split_at_median(node, [axis = node.axis](const T* point) { return point[axis]; });
  return middle(node);
}

}  // namespace

template <class T>
KDTree<T> KDTree<T>::build(Points<T> points, const BuildOptions& options) {
  return PointSet<T>::template build<KDTree>(points, options, [](KDTree& tree) {
    reserve_pool(tree.boxes, tree, 2 * tree.dim);
    grow<T>(tree, make_node<T>);
  });
}

template struct KDTree<double>;
template struct KDTree<float>;

}  // namespace tamsket
