/// Runs a search for every row of a query matrix. One query is a batch of one row.
///
/// A *search* is a function object from a query point to its answer, which may be a view that lasts
/// until the next call. It keeps its heaps from call to call but remembers nothing, and every
/// thread works with a copy of its own, so an answer does not depend on the batch or on the
/// threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "array/ndarray.h"
#include "spatial/queries/candidates.h"
#include "support/worker_pool.h"

namespace tamsket {

/// The rows that were found and their distances, query after query, in arrays of one shape.
struct Neighbors {
  NdArray<std::int64_t> indices;
  NdArray<double> distances;

  static Neighbors uninitialized(const Shape& shape) {
    return {NdArray<std::int64_t>::uninitialized(shape), NdArray<double>::uninitialized(shape)};
  }

  /// Writes `found` to the elements from `offset` on.
  template <class T>
  void write(std::size_t offset, std::span<const Neighbor<T>> found) {
    std::int64_t* index = indices.as_mutable_slice().data() + offset;
    double* distance = distances.as_mutable_slice().data() + offset;
    for (const Neighbor<T>& neighbor : found) {
      *index++ = static_cast<std::int64_t>(neighbor.number);
      *distance++ = neighbor.key;
    }
  }
};

/// Flat arrays, of which each query has `counts` elements.
struct RaggedNeighbors : Neighbors {
  NdArray<std::int64_t> counts;
};

template <class T>
class QueryBatch {
 public:
  /// Requires a matrix of `dim` columns, which must outlive the batch.
  QueryBatch(const NdArray<T>& queries, std::size_t dim)
      : size_(count_rows(queries, dim)), dim_(dim), elements_(queries.as_contiguous_slice()) {}

  /// For a search that answers with a number.
  template <class Search>
  NdArray<double> values(const Search& search) const {
    auto values = NdArray<double>::uninitialized(Shape::d1(size_));
    answer(search,
           [out = values.as_mutable_slice()](std::size_t row, double value) { out[row] = value; });
    return values;
  }

  /// For a search that finds `width` neighbours of every query: arrays of shape (rows, width), or,
  /// for a single row, flat arrays of however many it found. With a width of 0 nothing is searched.
  template <class Search>
  Neighbors table(const Search& search, std::size_t width) const {
    if (size_ == 1) return width == 0 ? Neighbors::uninitialized(Shape::d1(0)) : list(search);
    auto table = Neighbors::uninitialized(Shape::d2(size_, width));
    if (width == 0) return table;
    answer(search, [&](std::size_t row, std::span<const Neighbor<T>> found) {
      require_equal(found.size(), width, "NaN cut short the search for query {}", row);
      table.write(row * width, found);
    });
    return table;
  }

  /// For a search that finds any number of neighbours.
  template <class Search>
  RaggedNeighbors ragged(const Search& search) const {
    auto counts = NdArray<std::int64_t>::uninitialized(Shape::d1(size_));
    std::vector<std::vector<Neighbor<T>>> by_chunk(size_ / kChunkRows + 1);
    answer(search, [&, out = counts.as_mutable_slice()](std::size_t row, auto found) {
      out[row] = static_cast<std::int64_t>(found.size());
      std::vector<Neighbor<T>>& held = by_chunk[row / kChunkRows];
      held.insert(held.end(), found.begin(), found.end());
    });

    std::vector<std::size_t> offsets{0};
    for (const auto& held : by_chunk) offsets.push_back(offsets.back() + held.size());
    auto all = Neighbors::uninitialized(Shape::d1(offsets.back()));
    for_each_chunk([&](Chunk chunk) {
      const std::size_t i = chunk.begin / kChunkRows;
      all.template write<T>(offsets[i], std::exchange(by_chunk[i], {}));
    });
    return {std::move(all), std::move(counts)};
  }

 private:
  /// Smaller batches stay on the calling thread.
  static constexpr std::size_t kMinParallelRows = 512;
  static constexpr std::size_t kChunkRows = 32;

  static std::size_t count_rows(const NdArray<T>& queries, std::size_t dim) {
    require(queries.ndim() == 2, "Expected 2D array (n_queries, dim)");
    require_equal(queries.shape()[1], dim, "Query dimension must match tree dimension");
    return queries.shape()[0];
  }

  template <class Search>
  Neighbors list(Search search) const {
    const std::span<const Neighbor<T>> found = search(elements_.data());
    auto list = Neighbors::uninitialized(Shape::d1(found.size()));
    list.write(0, found);
    return list;
  }

  template <class Search, class Keep>
  void answer(const Search& original, Keep keep) const {
    for_each_chunk([&](Chunk chunk) {
      Search search = original;
      for (std::size_t row = chunk.begin; row < chunk.end; ++row) {
        keep(row, search(elements_.data() + row * dim_));
      }
    });
  }

  void for_each_chunk(const std::function<void(Chunk)>& job) const {
    if (size_ >= kMinParallelRows) return parallel_for(size_, kChunkRows, job);
    for (std::size_t begin = 0; begin < size_; begin += kChunkRows) {
      job({begin, std::min(begin + kChunkRows, size_), 0});
    }
  }

  std::size_t size_;
  std::size_t dim_;
  FlatElements<T> elements_;
};

}  // namespace tamsket
