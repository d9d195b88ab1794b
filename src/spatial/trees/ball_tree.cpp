#include "spatial/trees/ball_tree.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "spatial/trees/builder.h"

namespace tamsket {
namespace {

/// Keeps the farthest point inside its ball. In float32 it rounds to 1.
constexpr double kRadiusMargin = 1.00000001;

/// The centroid again, but dividing before it adds, so that it cannot overflow.
template <class T>
void find_split_center(const Rows<T>& points, PositionRange range, std::span<T> center) {
  std::ranges::fill(center, T{0});
  const auto count = static_cast<T>(range.size());
  for (std::size_t p = range.start; p < range.end; ++p) {
    const T* point = points[p];
    for (std::size_t j = 0; j < center.size(); ++j) center[j] += point[j] / count;
  }
}

template <class T>
struct MakeBallNode {
  std::vector<T> split_center{};

  std::optional<std::size_t> operator()(BallTree<T>& tree, Builder<T>& builder, BallNode<T>& node) {
    const std::span<T> center = extend(tree.centers, tree.dim);
    builder.find_centroid(node, center);
    node.radius = reported_distance(tree.metric, builder.reach_from(center.data(), node)) *
                  static_cast<T>(kRadiusMargin);
    if (node.size() <= tree.leaf_size) return std::nullopt;

    split_center.resize(tree.dim);
    find_split_center<T>(builder.points(), node, split_center);
    builder.split_between_poles(split_center.data(), node, std::identity{});
    return middle(node);
  }
};

}  // namespace

template <class T>
BallTree<T> BallTree<T>::build(Points<T> points, const BuildOptions& options) {
  return PointSet<T>::template build<BallTree>(points, options, [](BallTree& tree) {
    reserve_pool(tree.centers, tree, tree.dim);
    grow<T>(tree, MakeBallNode<T>{});
  });
}

template struct BallTree<double>;
template struct BallTree<float>;

}  // namespace tamsket
