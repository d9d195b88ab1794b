/// The native side of the six index classes.
#pragma once

#include <optional>
#include <variant>

#include "persist/state.h"
#include "python/binding/class_builder.h"
#include "spatial/trees/agg_tree.h"
#include "spatial/trees/ball_tree.h"
#include "spatial/trees/brute_force.h"
#include "spatial/trees/kd_tree.h"
#include "spatial/trees/rp_tree.h"
#include "spatial/trees/vp_tree.h"

namespace tamsket::python {

template <template <class> class Index>
inline constexpr const char* kIndexName = nullptr;
template <>
inline constexpr const char* kIndexName<KDTree> = "tamsket._core.spatial.KDTree";
template <>
inline constexpr const char* kIndexName<BallTree> = "tamsket._core.spatial.BallTree";
template <>
inline constexpr const char* kIndexName<VPTree> = "tamsket._core.spatial.VPTree";
template <>
inline constexpr const char* kIndexName<RPTree> = "tamsket._core.spatial.RPTree";
template <>
inline constexpr const char* kIndexName<AggTree> = "tamsket._core.spatial.AggTree";
template <>
inline constexpr const char* kIndexName<BruteForce> = "tamsket._core.spatial.BruteForce";

/// Empty only while the object is being unpickled.
template <template <class> class Index>
using SpatialIndexState = std::optional<std::variant<Index<double>, Index<float>>>;

template <template <class> class Index>
struct PyIndex {
  static constexpr const char* kPythonName = kIndexName<Index>;
  static void define(ClassBuilder<PyIndex>& cls);

  using State = persist::IndexState<Index>;

  /// `visitor` of the index, whatever its element type, or a `ValueError` if there is none.
  auto visit(auto visitor) const {
    check_value(state.has_value(), "Tree is uninitialized");
    return std::visit(visitor, *state);
  }

  SpatialIndexState<Index> state{};
};

using PyKDTree = PyIndex<KDTree>;
using PyBallTree = PyIndex<BallTree>;
using PyVPTree = PyIndex<VPTree>;
using PyRPTree = PyIndex<RPTree>;
using PyAggTree = PyIndex<AggTree>;
using PyBruteForce = PyIndex<BruteForce>;

extern template struct PyIndex<KDTree>;
extern template struct PyIndex<BallTree>;
extern template struct PyIndex<VPTree>;
extern template struct PyIndex<RPTree>;
extern template struct PyIndex<AggTree>;
extern template struct PyIndex<BruteForce>;

}  // namespace tamsket::python
