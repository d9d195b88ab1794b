#include "python/spatial/index_construction.h"

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "python/array/array_like.h"
#include "python/spatial/options.h"

namespace tamsket::python {
namespace {

using Count = OrDefault<std::size_t>;
using Number = OrDefault<double>;
using Option = OrDefault<std::string>;

// The two ways in which `build(points)` can be given a caller's points, in their own precision. The
// constructor and `from_array` of a class are one function, and differ only in this.

/// Unless told to copy, it shares what the conversion shares.
auto with_points(const ArrayLike& array, bool copy, auto build) {
  const auto hand_over = [&]<class T>(NdArray<T> points) {
    return build(Points<T>(copy ? std::move(points).into_owned() : std::move(points)));
  };
  return array.is_f32() ? hand_over(array.into_ndarray<float>())
                        : hand_over(array.into_ndarray<double>());
}

/// A preserved array shares its memory only if that belongs to NumPy. One that is not preserved is
/// taken as it is, but only by a build that succeeds.
auto with_points(PyArray& array, bool preserve, auto build) {
  if (preserve) {
    return array.holds<float>() ? build(Points<float>(array.as<float>().as_view()))
                                : build(Points<double>(array.as<double>().as_view()));
  }
  const auto lend = [&]<class T>(NdArray<T>& contents) { return build(Points<T>::lent(contents)); };
  return array.holds<float>() ? array.take<float>(lend) : array.take<double>(lend);
}

/// `flag` is `copy` or `preserve_array`, and the `settings` are the index's own.
template <template <class> class Index>
PyIndex<Index> build(auto& array, bool flag, BuildOptions options, const auto&... settings) {
  return with_points(array, flag, [&]<class T>(Points<T> points) {
    return PyIndex<Index>{Index<T>::build(points, options, settings...)};
  });
}

template <template <class> class Index, class Source>
PyIndex<Index> plain_tree(Source array, Count leaf_size, Option metric, bool flag) {
  return build<Index>(array, flag, {*leaf_size, parse_metric(*metric)});
}

template <class Source>
PyVPTree vp_tree(Source array, Count leaf_size, Option metric, Option selection, bool flag) {
  const BuildOptions options{*leaf_size, parse_metric(*metric)};
  return build<VPTree>(array, flag, options, parse_vantage_selection(*selection));
}

/// To the constructor alone, None is not the default selection.
PyVPTree new_vp_tree(ArrayLike array, Count leaf_size, Option metric,
                     std::optional<std::string> selection, bool copy) {
  return vp_tree(std::move(array), leaf_size, std::move(metric), {selection.value_or("random")},
                 copy);
}

/// 1 / sqrt(columns) in float32. In float64 it goes by the number of axes instead, and seeded trees
/// depend on that.
template <class T>
double sparse_density(const NdArray<T>& points) {
  if (std::same_as<T, double>) return 1 / std::sqrt(static_cast<double>(points.ndim()));
  require(points.ndim() >= 2, "Expected 2D array (n_points, dim)");
  return 1 / std::sqrt(static_cast<double>(points.dims()[1]));
}

template <class Source>
PyRPTree rp_tree(Source array, Count leaf_size, Option metric, Option projection,
                 std::uint64_t seed, bool flag) {
  const BuildOptions options{*leaf_size, parse_metric(*metric)};
  if constexpr (std::same_as<Source, PyArray&>) {
    // For a float64 array, a bad option is reported before the array's being consumed.
    if (array.template holds<double>()) parse_projection_type(*projection, 0);
  }
  return with_points(array, flag, [&]<class T>(Points<T> points) {
    const ProjectionType type = parse_projection_type(*projection, sparse_density(points.array()));
    return PyRPTree{RPTree<T>::build(points, options, type, seed)};
  });
}

template <class Source>
PyAggTree agg_tree(Source array, Count leaf_size, Option metric, Option kernel, Number bandwidth,
                   Number atol, bool flag) {
  const BuildOptions options{*leaf_size, parse_metric(*metric)};
  return build<AggTree>(array, flag, options, AggOptions{parse_kernel(*kernel), *bandwidth, *atol});
}

/// It neither copies what it can share nor consumes an array.
template <class Source>
PyBruteForce brute_force(Source array, Option metric) {
  constexpr bool kCopyOrPreserve = std::same_as<Source, PyArray&>;
  return build<BruteForce>(array, kCopyOrPreserve, {1, parse_metric(*metric)});
}

template <template <class> class Index>
void define_plain_from_array(ClassBuilder<PyIndex<Index>>& cls) {
  cls.template function<
      R"(from_array(array, leaf_size=20, metric="euclidean", preserve_array=True))",
      &plain_tree<Index, PyArray&>>();
}

}  // namespace

void define_construction(ClassBuilder<PyKDTree>& cls) {
  cls.constructor<R"(KDTree(array, leaf_size=20, metric="euclidean", copy=True))",
                  &plain_tree<KDTree, ArrayLike>>();
  define_plain_from_array(cls);
}

void define_construction(ClassBuilder<PyBallTree>& cls) {
  cls.constructor<R"(BallTree(array, leaf_size=20, metric="euclidean", copy=True))",
                  &plain_tree<BallTree, ArrayLike>>();
  define_plain_from_array(cls);
}

void define_construction(ClassBuilder<PyVPTree>& cls) {
  cls.constructor<R"(VPTree(array, leaf_size=20, metric="euclidean", selection="variance", )"
                  R"(copy=True))",
                  &new_vp_tree>();
  cls.function<R"(from_array(array, leaf_size=20, metric="euclidean", selection="variance", )"
               R"(preserve_array=True))",
               &vp_tree<PyArray&>>();
}

void define_construction(ClassBuilder<PyRPTree>& cls) {
  cls.constructor<R"(RPTree(array, leaf_size=20, metric="euclidean", projection="gaussian", )"
                  R"(seed=0, copy=True))",
                  &rp_tree<ArrayLike>>();
  cls.function<R"(from_array(array, leaf_size=20, metric="euclidean", projection="gaussian", )"
               R"(seed=0, preserve_array=True))",
               &rp_tree<PyArray&>>();
}

void define_construction(ClassBuilder<PyAggTree>& cls) {
  cls.constructor<R"(AggTree(array, leaf_size=20, metric="euclidean", kernel="gaussian", )"
                  R"(bandwidth=1.0, atol=0.01, copy=True))",
                  &agg_tree<ArrayLike>>();
  cls.function<R"(from_array(array, leaf_size=20, metric="euclidean", kernel="gaussian", )"
               R"(bandwidth=1.0, atol=0.01, preserve_array=True))",
               &agg_tree<PyArray&>>();
}

void define_construction(ClassBuilder<PyBruteForce>& cls) {
  cls.constructor<R"(BruteForce(array, metric="euclidean"))", &brute_force<ArrayLike>>();
  cls.function<R"(from_array(array, metric="euclidean"))", &brute_force<PyArray&>>();
}

}  // namespace tamsket::python
