/// The bridge between the nodes of a tree in memory and in a state.
///
/// In memory a node is small: its box or centre lies in one pool for the whole tree, and `kNoChild`
/// stands for a missing child. In a state each node has its own lists of coordinates, and nil for a
/// missing child. Nodes cross one at a time, and nothing is allocated for any of them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "persist/decode.h"
#include "persist/encode.h"
#include "persist/index_validation.h"
#include "spatial/spatial_tree.h"
#include "support/checked_size.h"

namespace tamsket::persist {

/// A link to a child. `Number` is const for writing.
template <class Number>
struct Child {
  explicit Child(Number& number) : number(number) {}

  Number& number;
};

template <class Number>
inline constexpr bool kIsOptional<Child<Number>> = true;

inline void encode(Writer& writer, Child<const std::size_t> child) {
  child.number == kNoChild ? writer.write_nil() : writer.write_unsigned(child.number);
}

inline void decode(Reader& reader, Child<std::size_t> child) {
  if (reader.skip_nil()) return;
  decode(reader, child.number);
  if (child.number == kNoChild) reader.defer(invalid_state(kChildRule));
}

/// The nodes of a tree, with the pool that holds their `Geometry`. `node_record(node, lists)` gives
/// the `Record` of one node and its lists of coordinates.
template <class Geometry, class Nodes, class Pool, class NodeRecord>
struct NodeList {
  NodeList(Nodes& nodes, Geometry, Pool& pool, NodeRecord node_record)
      : nodes(nodes), pool(pool), node_record(node_record) {}

  Nodes& nodes;
  Pool& pool;
  NodeRecord node_record;
};

template <class Geometry, class Nodes, class T, class NodeRecord>
void encode(Writer& writer,
            const NodeList<Geometry, Nodes, const std::vector<T>, NodeRecord>& list) {
  const std::size_t dim = list.pool.size() / (Geometry::kLists * list.nodes.size());
  const T* next = list.pool.data();
  writer.write_array_header(list.nodes.size());
  for (const auto& node : list.nodes) {
    std::array<std::span<const T>, Geometry::kLists> lists;
    for (std::span<const T>& coordinates : lists) {
      coordinates = {next, dim};
      next += dim;
    }
    encode(writer, list.node_record(node, lists));
  }
}

/// Sees to it that all lists are as long as the first. Whether that is the tree's `dim`, which
/// comes later, then shows in the size of the pool.
template <class Geometry, class Nodes, class T, class NodeRecord>
void decode(Reader& reader, const NodeList<Geometry, Nodes, std::vector<T>, NodeRecord>& list) {
  decode_list(reader, [&](Reader& elements, std::size_t count) {
    std::array<std::vector<T>, Geometry::kLists> lists;
    std::size_t dim = 0;
    std::size_t pool_size = 0;
    bool is_ragged = false;
    for (std::size_t i = 0; i < count; ++i) {
      make_room(list.nodes, count, elements);
      decode(elements, list.node_record(list.nodes.emplace_back(), lists));
      if (i == 0) {
        dim = lists[0].size();
        pool_size = try_multiply(count * Geometry::kLists, dim).value_or(0);
      }
      make_room(list.pool, pool_size, elements, Geometry::kLists * dim);
      for (const std::vector<T>& coordinates : lists) {
        is_ragged |= coordinates.size() != dim;
        list.pool.insert(list.pool.end(), coordinates.begin(), coordinates.end());
      }
    }
    if (is_ragged) reader.defer(invalid_state(Geometry::kRule));
  });
}

}  // namespace tamsket::persist
