/// The saved forms of the six indexes.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "persist/node_list.h"
#include "persist/projection_records.h"
#include "persist/schema.h"
#include "spatial/trees/agg_tree.h"
#include "spatial/trees/ball_tree.h"
#include "spatial/trees/brute_force.h"
#include "spatial/trees/kd_tree.h"
#include "spatial/trees/rp_tree.h"
#include "spatial/trees/vp_tree.h"

namespace tamsket::persist {

template <>
struct Schema<DistanceMetric> {
  static constexpr std::string_view kName = "DistanceMetric";
  static constexpr std::array<Variant, 4> kVariants{
      {{"Euclidean"}, {"Manhattan"}, {"Chebyshev"}, {"Cosine"}}};
};

template <>
struct Schema<KernelType> {
  static constexpr std::string_view kName = "KernelType";
  static constexpr std::array<Variant, 4> kVariants{
      {{"Gaussian"}, {"Epanechnikov"}, {"Uniform"}, {"Triangular"}}};
};

template <>
struct Schema<VantagePointSelection> {
  static constexpr std::string_view kName = "VantagePointSelection";
  static constexpr std::array<Variant, 3> kVariants{
      {{"First"}, {"Random"}, {"Variance", kWithFields}}};
};

template <>
struct Schema<VarianceVantage> {
  static auto saved_form(auto& variance) {
    return Record("variant VantagePointSelection::Variance",
                  Field("sample_size", variance.sample_size));
  }
};

/// The fields with which every index begins, and then those of `its_own`.
template <class Nodes>
auto index_record(std::string_view name, auto& index, Nodes&& nodes, auto... its_own) {
  return Record(name, Field("nodes", std::forward<Nodes>(nodes)), Field("indices", index.indices),
                Field("data", index.data), Field("n_points", index.n_points),
                Field("dim", index.dim), Field("leaf_size", index.leaf_size),
                Field("metric", index.metric), its_own...);
}

/// The same for an index that can be searched, which ends by telling the order of its rows.
template <class Nodes>
auto point_set_record(std::string_view name, auto& index, Nodes&& nodes, auto... its_own) {
  return index_record(name, index, std::forward<Nodes>(nodes), its_own...,
                      Field("data_is_reordered", index.data_is_reordered));
}

template <>
struct Schema<BFNode> {
  static auto saved_form(auto& node) {
    return Record("BFNode", Field("start", node.start), Field("end", node.end));
  }
};

template <class T>
struct Schema<BruteForce<T>> {
  static auto saved_form(auto& index) { return point_set_record("BruteForce", index, index.nodes); }
};

template <class T>
struct Schema<KDTree<T>> {
  static auto saved_form(auto& tree) {
    const auto node_record = [](auto& node, auto& lists) {
      return Record("KDNode", Field("start", node.start), Field("end", node.end),
                    Field("left", Child(node.left)), Field("right", Child(node.right)),
                    Field("axis", node.axis), Field("split", node.split),
                    Field("bbox_min", lists[0]), Field("bbox_max", lists[1]));
    };
    return point_set_record("KDTree", tree, NodeList(tree.nodes, Boxes{}, tree.boxes, node_record));
  }
};

template <class T>
struct Schema<BallTree<T>> {
  static auto saved_form(auto& tree) {
    const auto node_record = [](auto& node, auto& lists) {
      return Record("BallNode", Field("center", lists[0]), Field("radius", node.radius),
                    Field("start", node.start), Field("end", node.end),
                    Field("left", Child(node.left)), Field("right", Child(node.right)));
    };
    return point_set_record("BallTree", tree,
                            NodeList(tree.nodes, Centers{}, tree.centers, node_record));
  }
};

template <class T>
struct Schema<VPTree<T>> {
  static auto saved_form(auto& tree) {
    const auto node_record = [](auto& node, auto& lists) {
      return Record("VPNode", Field("start", node.start), Field("end", node.end),
                    Field("left", Child(node.left)), Field("right", Child(node.right)),
                    Field("radius", node.radius), Field("center", lists[0]),
                    Field("bounding_radius", node.bounding_radius));
    };
    return point_set_record("VPTree", tree,
                            NodeList(tree.nodes, Centers{}, tree.centers, node_record),
                            Field("selection_method", tree.selection_method));
  }
};

template <>
struct Schema<RPNode> {
  static auto saved_form(auto& node) {
    return Record("RPNode", Field("start", node.start), Field("end", node.end),
                  Field("left", Child(node.left)), Field("right", Child(node.right)),
                  Field("direction", node.direction.vector), Field("split", node.split));
  }
};

template <class T>
struct Schema<RPTree<T>> {
  static auto saved_form(auto& tree) {
    return point_set_record("RPTree", tree, tree.nodes,
                            Field("projection_type", tree.projection_type), Field("rng", tree.rng));
  }
};

template <class T>
struct Schema<AggTree<T>> {
  static auto saved_form(auto& tree) {
    const auto node_record = [](auto& node, auto& lists) {
      return Record("AggNode", Field("center", lists[0]), Field("radius", node.radius),
                    Field("variance", node.variance), Field("moment3", node.moment3),
                    Field("moment4", node.moment4), Field("max_abs_error", node.max_abs_error),
                    Field("start", node.start), Field("end", node.end),
                    Field("left", Child(node.left)), Field("right", Child(node.right)));
    };
    return index_record("AggTree", tree, NodeList(tree.nodes, Centers{}, tree.centers, node_record),
                        Field("kernel", tree.kernel), Field("bandwidth", tree.bandwidth),
                        Field("atol", tree.atol));
  }
};

}  // namespace tamsket::persist
