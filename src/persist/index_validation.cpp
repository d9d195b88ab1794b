#include "persist/index_validation.h"

#include <variant>

namespace tamsket::persist {

void check_permutation(std::span<const std::size_t> indices, std::size_t n_points) {
  check_state(indices.size() == n_points, "`indices` must have `n_points` entries");
  std::vector<bool> is_taken(n_points);
  for (const std::size_t row : indices) {
    check_state(row < n_points && !is_taken[row], "`indices` must be a permutation of the rows");
    is_taken[row] = true;
  }
}

void check_direction(const RPNode& node, std::size_t dim) {
  constexpr std::string_view kRule = "`direction` must be a vector of `dim` coordinates";
  if (const auto* dense = std::get_if<DenseVector>(&node.direction.vector)) {
    check_state(dense->size() == dim, kRule);
  } else if (const auto* sparse = std::get_if<SparseVector>(&node.direction.vector)) {
    const auto is_coordinate = [dim](std::size_t index) { return index < dim; };
    check_state(sparse->dim == dim && std::ranges::all_of(sparse->indices, is_coordinate), kRule);
    check_state(sparse->indices.size() == sparse->values.size(),
                "`direction` must have as many `values` as `indices`");
  } else {
    check_state(node.is_leaf(), kRule);
  }
}

}  // namespace tamsket::persist
