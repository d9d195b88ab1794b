#include "spatial/trees/agg_tree.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "spatial/trees/builder.h"

namespace tamsket {
namespace {

/// Scales the remainder of the Gaussian's expansion, which is cut off after the fourth power.
constexpr double kGaussianFifthDerivativeBound = 2.5221;
constexpr double kFiveFactorial = 120;

/// For `n` points within `f` bandwidths of their centre.
double error_bound(KernelType kernel, double n, double f) {
  switch (kernel) {
    case KernelType::Gaussian:
      return n / kFiveFactorial * kGaussianFifthDerivativeBound * (f * f * f * f * f);
    case KernelType::Epanechnikov: return f * n * 0.75;
    case KernelType::Uniform: return f * n * 0.5;
    case KernelType::Triangular: break;
  }
  return f * n;
}

template <class T>
void summarize(const AggTree<T>& tree, const Builder<T>& builder, const T* center,
               AggNode<T>& node) {
  double squares = 0;
  double cubes = 0;
  double fourth_powers = 0;
  builder.measure_from(center, node, [&](std::size_t, T reduced) {
    const T distance = reported_distance(tree.metric, reduced);
    node.radius = std::max(node.radius, distance);
    const double d = distance;
    squares += d * d;
    cubes += d * (d * d);
    fourth_powers += (d * d) * (d * d);
  });
  const auto n = static_cast<double>(node.size());
  node.variance = squares / n;
  node.moment3 = cubes / n;
  node.moment4 = fourth_powers / n;
  node.max_abs_error = error_bound(tree.kernel, n, node.radius / tree.bandwidth);
}

template <class T>
std::optional<std::size_t> make_node(AggTree<T>& tree, Builder<T>& builder, AggNode<T>& node) {
  const std::span<T> center = extend(tree.centers, tree.dim);
  builder.find_centroid(node, center);
  summarize(tree, builder, center.data(), node);
  // Leaves are arranged too, so that NaN is refused however the points happen to be grouped.
  if (node.size() > 1) {
    builder.split_between_poles(center.data(), node, [metric = tree.metric](T reduced) {
      return reported_distance(metric, reduced);
    });
  }
  if (node.size() <= tree.leaf_size || tree.is_approximated(node)) return std::nullopt;
  return middle(node);
}

/// Copies the points of the live leaves into the tree, and points those leaves at the copies.
template <class T>
void keep_live_rows(AggTree<T>& tree, const Rows<T>& points) {
  std::size_t n_kept = 0;
  for (const AggNode<T>& node : tree.nodes) n_kept += tree.is_live_leaf(node) ? node.size() : 0;
  tree.data = NdArray<T>::uninitialized(Shape::d2(n_kept, tree.dim));

  T* out = tree.data.as_mutable_slice().data();
  std::size_t row = 0;
  for (AggNode<T>& node : tree.nodes) {
    if (!tree.is_live_leaf(node)) continue;
    for (std::size_t p = node.start; p < node.end; ++p) out = std::copy_n(points[p], tree.dim, out);
    const std::size_t count = node.size();
    node.start = row;
    node.end = row += count;
  }
}

}  // namespace

template <class T>
AggTree<T> AggTree<T>::build(Points<T> points, const BuildOptions& options,
                             const AggOptions& density) {
  check_value(density.bandwidth > 0 && std::isfinite(density.bandwidth),
              "bandwidth must be positive and finite, got {}", density.bandwidth);
  check_value(density.atol >= 0, "atol must be zero or positive, got {}", density.atol);
  AggTree tree;
  // The points are arranged in a set of their own, of which the tree keeps only some.
  PointSet<T>::template build<PointSet<T>>(points, options, [&](PointSet<T>& set) {
    require(set.n_points > 0, "an AggTree needs at least one point");
    tree = {.n_points = set.n_points,
            .dim = set.dim,
            .leaf_size = set.leaf_size,
            .metric = set.metric,
            .kernel = density.kernel,
            .bandwidth = density.bandwidth,
            .atol = density.atol};
    Builder<T> builder(set);
    build_recursive(tree.nodes, {0, set.n_points},
                    [&](AggNode<T>& node) { return make_node(tree, builder, node); });
    keep_live_rows(tree, set.points());
    tree.indices = std::move(set.indices);
  });
  return tree;
}

template struct AggTree<double>;
template struct AggTree<float>;

}  // namespace tamsket
