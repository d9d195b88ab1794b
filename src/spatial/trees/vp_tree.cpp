#include "spatial/trees/vp_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "random/generator.h"
#include "spatial/trees/builder.h"

namespace tamsket {
namespace {

/// Halves `others` by their distance from `vantage`, and returns the median distance.
template <class T>
T split_around(const T* vantage, PositionRange others, DistanceMetric metric, Builder<T>& builder) {
  const std::span<T> keys = builder.keys(others);
  builder.measure_from(vantage, others, [&](std::size_t position, T reduced) {
    keys[position - others.start] =
        std::isnan(reduced) ? std::numeric_limits<T>::infinity() : reduced;
  });
  builder.split_by_keys(others);

  const T* median = builder.points()[middle(others)];
  const T upper = true_distance(metric, builder.ruler().reduced_distance(median, vantage));
  if (others.size() % 2 == 1) return upper;
  const T lower =
      true_distance(metric, builder.reach_from(vantage, {others.start, middle(others)}));
  return (lower + upper) * T{0.5};
}

template <class T>
class MakeVPNode {
 public:
  std::optional<std::size_t> operator()(VPTree<T>& tree, Builder<T>& builder, VPNode<T>& node) {
    const std::span<T> center = extend(tree.centers, tree.dim);
    builder.find_centroid(node, center);
    node.bounding_radius = true_distance(tree.metric, builder.reach_from(center.data(), node));
    if (node.size() <= tree.leaf_size) return std::nullopt;

    builder.swap_points(node.start, choose_vantage(tree, builder, node));
    const PositionRange others{node.start + 1, node.end};
    node.radius = split_around(tree.get_point(node.start), others, tree.metric, builder);
    return middle(others);
  }

 private:
  std::size_t choose_vantage(const VPTree<T>& tree, const Builder<T>& builder,
                             PositionRange range) {
    if (std::holds_alternative<RandomVantage>(tree.selection_method)) return draw(range);
    const auto* variance = std::get_if<VarianceVantage>(&tree.selection_method);
    sample_.resize(variance ? std::min(variance->sample_size, range.size()) : 0);
    for (std::size_t& position : sample_) position = draw(range);

    std::size_t best = range.start;
    T best_score = 0;
    for (const std::size_t candidate : sample_) {
      const T score = spread_from(candidate, tree, builder.ruler());
      if (best_score > score) continue;
      best = candidate;
      best_score = score;
    }
    return best;
  }

  T spread_from(std::size_t candidate, const VPTree<T>& tree, const Ruler<T>& ruler) const {
    T sum = 0;
    for (const std::size_t other : sample_) {
      const T distance = true_distance(
          tree.metric, ruler.reduced_distance(tree.get_point(candidate), tree.get_point(other)));
      sum += distance * distance;
    }
    return sum;
  }

  std::size_t draw(PositionRange range) {
    return range.start + generator_.next_below(range.size());
  }

  Generator generator_ = Generator::from_clock();
  std::vector<std::size_t> sample_;
};

}  // namespace

template <class T>
VPTree<T> VPTree<T>::build(Points<T> points, const BuildOptions& options,
                           VantagePointSelection selection_method) {
  return PointSet<T>::template build<VPTree>(points, options, [&](VPTree& tree) {
    tree.selection_method = selection_method;
    reserve_pool(tree.centers, tree, tree.dim);
    grow<T>(tree, MakeVPNode<T>{});
  });
}

template struct VPTree<double>;
template struct VPTree<float>;

}  // namespace tamsket
