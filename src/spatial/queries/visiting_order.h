/// The order in which to answer a batch.
///
/// In an index that outgrows the caches, a search spends most of its time waiting for memory. If
/// queries that lie close together are answered one after another, they find there what the last
/// one fetched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "spatial/spatial_tree.h"

namespace tamsket {

using Region = std::uint16_t;
inline constexpr std::size_t kMaxRegions = std::size_t{1} << std::numeric_limits<Region>::digits;

/// Which of the 2^`depth` subtrees at that depth a query is nearest to, counted from the left.
template <Branching Tree>
Region region_of(const Tree& tree, const Query<typename Tree::value_type>& query, int depth) {
  Region region = 0;
  std::size_t number = kRoot;
  for (int level = 0; level < depth; ++level) {
    region *= 2;
    const auto& node = tree.nodes[number];
    if (node.is_leaf()) continue;
    number = tree.plan_traversal(node, query).near.node;
    region += number == node.right;
  }
  return region;
}

/// The numbers below `regions.size()`, sorted by their regions, of which there are 2^`depth`.
inline std::vector<std::size_t> sort_by_region(const std::vector<Region>& regions, int depth) {
  std::vector<std::size_t> next(std::size_t{1} << depth);
  for (const Region region : regions) ++next[region];
  std::exclusive_scan(next.begin(), next.end(), next.begin(), std::size_t{0});
  std::vector<std::size_t> order(regions.size());
  for (std::size_t i = 0; i < regions.size(); ++i) order[next[regions[i]]++] = i;
  return order;
}

}  // namespace tamsket
