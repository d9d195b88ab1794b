// A libFuzzer target: loads a state, and puts whatever loads through every query. The first byte of
// the input chooses the class, in the order of make_seeds.py.
//
// Beyond what the sanitizers see, it is a finding if a state is refused by anything but a
// `ValueError`, if a loaded one does not survive being saved and loaded again, if a search reports
// a row that does not exist, or if it fails for any reason but NaN.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "persist/state.h"
#include "spatial/queries/agg_kde.h"
#include "spatial/queries/ann.h"
#include "spatial/queries/kde.h"
#include "spatial/queries/knn.h"
#include "spatial/queries/radius.h"
#include "spatial/trees/agg_tree.h"
#include "spatial/trees/ball_tree.h"
#include "spatial/trees/brute_force.h"
#include "spatial/trees/kd_tree.h"
#include "spatial/trees/rp_tree.h"
#include "spatial/trees/vp_tree.h"

namespace tamsket {
namespace {

/// An empty index can claim any dimension. Beyond this one it is given batches of no rows.
constexpr std::size_t kMaxQueryDim = 256;
constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();

void expect(bool holds, const char* what) {
  if (!holds) throw std::logic_error(what);
}

void tolerating_nan(auto query) {
  try {
    query();
  } catch (const Error& error) {
    if (error.message().find("NaN") == std::string::npos) throw;
  }
}

/// Calls `visit(queries)` with an ordinary batch, and with single rows that are not finite.
template <class T>
void for_each_batch(std::size_t dim, auto visit) {
  if (dim > kMaxQueryDim) return visit(NdArray<T>::zeros(Shape::d2(0, dim)));
  visit(Generator::from_seed(0).standard_normal(Shape::d2(2, dim)).astype<T>());
  visit(NdArray<T>::full(Shape::d2(1, dim), std::numeric_limits<T>::infinity()));
  visit(NdArray<T>::full(Shape::d2(1, dim), std::numeric_limits<T>::quiet_NaN()));
}

template <SpatialTree Tree, class T>
void search(const Tree& tree, const NdArray<T>& queries) {
  const auto check = [&](auto query) {
    tolerating_nan([&] {
      const Neighbors found = query();
      tree.select_rows(found.indices.as_slice_unchecked());
    });
  };
  for (const std::size_t k : {std::size_t{2}, kHuge}) {
    check([&] { return query_knn_batch(tree, queries, k); });
    if constexpr (Branching<Tree>) {
      check([&] { return query_ann_batch(tree, queries, k, 3); });
      check([&] { return query_ann_stochastic_batch(tree, queries, k, k, 3); });
    }
  }
  check([&] { return query_radius_batch(tree, queries, T{1.5}); });
  kernel_density(tree, queries, {KernelType::Gaussian, 1.0}, true);
}

template <SpatialTree Tree>
void query(const Tree& tree) {
  using T = typename Tree::value_type;
  for_each_batch<T>(tree.dim, [&](const NdArray<T>& queries) { search(tree, queries); });
  kernel_density(tree, {KernelType::Epanechnikov, 0.5}, true);
  tree.all_rows();
}

template <class T>
void query(const AggTree<T>& tree) {
  for_each_batch<T>(tree.dim, [&](const NdArray<T>& rows) { kernel_density(tree, rows, true); });
  kernel_density(tree, true);
}

void query(const ProjectionReducer& reducer) {
  // With no input dimensions, an empty matrix can promise more columns than there is memory for.
  if (reducer.projection.output_dim > kMaxQueryDim) return;
  for_each_batch<double>(reducer.projection.input_dim,
                         [&](const NdArray<double>& rows) { reducer.transform(rows); });
}

template <class... T>
void query(const std::variant<T...>& loaded) {
  std::visit([](const auto& index) { query(index); }, loaded);
}

template <class State>
std::string save(const auto& value) {
  std::string bytes(State::write(value, nullptr), '\0');
  State::write(value, bytes.data());
  return bytes;
}

template <class State, class... T>
std::string save(const std::variant<T...>& loaded) {
  return std::visit([](const auto& index) { return save<State>(index); }, loaded);
}

template <class State>
void load_and_query(std::string_view state) {
  std::optional<typename State::Loaded> loaded;
  try {
    loaded = State::read(state);
  } catch (const Error& error) {
    return expect(error.kind() == ErrorKind::Value, "a refusal is not a ValueError");
  }
  const std::string saved = save<State>(*loaded);
  expect(save<State>(State::read(saved)) == saved, "saving and loading changed the state");
  query(*loaded);
}

constexpr std::array kClasses{
    &load_and_query<persist::IndexState<KDTree>>,  &load_and_query<persist::IndexState<BallTree>>,
    &load_and_query<persist::IndexState<VPTree>>,  &load_and_query<persist::IndexState<RPTree>>,
    &load_and_query<persist::IndexState<AggTree>>, &load_and_query<persist::IndexState<BruteForce>>,
    &load_and_query<persist::ReducerState>};

}  // namespace
}  // namespace tamsket

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tamsket::kClasses;
  if (size < 2) return 0;
  kClasses[data[0] % kClasses.size()]({reinterpret_cast<const char*>(data) + 1, size - 1});
  return 0;
}
