/// Runs a search for every row of a query matrix. One query is a batch of one row.
///
/// A *search* is a function object from a query point to its answer, which may be a view that lasts
/// until the next call; or else it offers `answer_together(queries, chunk, keep)`. It may keep its
/// heaps from call to call, but no answer depends on an earlier one, and every thread works with a
/// copy of its own. So an answer depends neither on the batch nor on the threads.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "array/ndarray.h"
#include "spatial/queries/candidates.h"
#include "spatial/queries/visiting_order.h"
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

/// A query has a *row*, its place in the matrix, and a *turn*, its place in the order of answering.
template <class T>
class QueryBatch {
 public:
  /// Requires a matrix with the columns of `tree`. The matrix must outlive the batch.
  template <class Tree>
  QueryBatch(const NdArray<T>& queries, const Tree& tree)
      : size_(count_rows(queries, tree.dim)),
        dim_(tree.dim),
        elements_(queries.as_contiguous_slice()) {
    if constexpr (Branching<Tree>) choose_order(tree);
  }

  /// For a search that answers with a number.
  template <class Search>
  NdArray<double> values(const Search& search) const {
    auto values = NdArray<double>::uninitialized(Shape::d1(size_));
    const std::span<double> out = values.as_mutable_slice();
    answer(search, [&](std::size_t turn, double value) { out[row_at(turn)] = value; });
    return values;
  }

  /// For a search that finds `width` neighbours of every query: arrays of shape (rows, width), or,
  /// for a single row, flat arrays of however many it found. With a width of 0 nothing is searched.
  template <class Search>
  Neighbors table(const Search& search, std::size_t width) const {
    if (size_ == 1) return width == 0 ? Neighbors::uninitialized(Shape::d1(0)) : list(search);
    auto table = Neighbors::uninitialized(Shape::d2(size_, width));
    if (width == 0) return table;
    answer(search, [&](std::size_t turn, std::span<const Neighbor<T>> found) {
      require_equal(found.size(), width, "NaN cut short the search for query {}", row_at(turn));
      table.write(row_at(turn) * width, found);
    });
    return table;
  }

  /// For a search that finds any number of neighbours.
  template <class Search>
  RaggedNeighbors ragged(const Search& search) const {
    auto counts = NdArray<std::int64_t>::uninitialized(Shape::d1(size_));
    const std::span<std::int64_t> count = counts.as_mutable_slice();
    std::vector<std::vector<Neighbor<T>>> by_chunk(size_ / kChunkRows + 1);
    answer(search, [&](std::size_t turn, std::span<const Neighbor<T>> found) {
      count[row_at(turn)] = std::ssize(found);
      std::vector<Neighbor<T>>& held = by_chunk[turn / kChunkRows];
      held.insert(held.end(), found.begin(), found.end());
    });

    std::vector<std::size_t> offsets(size_ + 1);
    std::inclusive_scan(count.begin(), count.end(), offsets.begin() + 1);
    auto all = Neighbors::uninitialized(Shape::d1(offsets.back()));
    for_each_chunk([&](Chunk chunk) {
      const std::vector<Neighbor<T>> held = std::move(by_chunk[chunk.begin / kChunkRows]);
      std::span<const Neighbor<T>> rest = held;
      for (std::size_t turn = chunk.begin; turn < chunk.end; ++turn) {
        const std::size_t row = row_at(turn);
        all.write(offsets[row], rest.first(count[row]));
        rest = rest.subspan(count[row]);
      }
    });
    return {std::move(all), std::move(counts)};
  }

 private:
  /// Smaller batches stay on the calling thread.
  static constexpr std::size_t kMinParallelRows = 512;
  static constexpr std::size_t kChunkRows = 32;
  /// Enough for the workers to finish at about the same time.
  static constexpr std::size_t kRunsPerWorker = 64;

  // Sorting the queries by region pays if there are many regions, each worth fetching and visited
  // more than once.
  static constexpr std::size_t kMinRegions = 128;
  static constexpr std::size_t kMinRegionBytes = 4096;
  static constexpr std::size_t kMinRegionQueries = 4;

  static std::size_t count_rows(const NdArray<T>& queries, std::size_t dim) {
    require(queries.ndim() == 2, "Expected 2D array (n_queries, dim)");
    require_equal(queries.dims()[1], dim, "Query dimension must match tree dimension");
    return queries.dims()[0];
  }

  template <Branching Tree>
  void choose_order(const Tree& tree) {
    const std::size_t n_regions = std::min(
        {size_ / kMinRegionQueries, tree.data.size() * sizeof(T) / kMinRegionBytes, kMaxRegions});
    if (n_regions < kMinRegions) return;
    const int depth = std::bit_width(n_regions) - 1;
    std::vector<Region> regions(size_);
    for_each_chunk([&](Chunk chunk) {
      Query<T> query{{tree.metric, dim_}, Bounds::Estimated, Order::Any};
      for (std::size_t row = chunk.begin; row < chunk.end; ++row) {
        query.point = elements_.data() + row * dim_;
        regions[row] = region_of(tree, query, depth);
      }
    });
    order_ = sort_by_region(regions, depth);
  }

  std::size_t row_at(std::size_t turn) const { return order_.empty() ? turn : order_[turn]; }

  /// For a batch of one row.
  template <class Search>
  Neighbors list(const Search& search) const {
    std::optional<Neighbors> list;
    answer(search, [&](std::size_t, std::span<const Neighbor<T>> found) {
      list = Neighbors::uninitialized(Shape::d1(found.size()));
      list->write(0, found);
    });
    return std::move(*list);
  }

  /// Calls `keep(turn, answer)` for each query: for the turns of one chunk in order, on one thread.
  template <class Search, class Keep>
  void answer(const Search& original, const Keep& keep) const {
    const Rows<T> queries{elements_.data(), order_.empty() ? nullptr : order_.data(), dim_};
    for_each_chunk([&](Chunk chunk) {
      if constexpr (std::invocable<Search, const T*>) {
        Search search = original;
        for (std::size_t turn = chunk.begin; turn < chunk.end; ++turn) {
          keep(turn, search(queries[turn]));
        }
      } else {
        original.answer_together(queries, chunk, keep);
      }
    });
  }

  /// A worker takes a run of chunks at a time, so that a region's queries meet in one core's cache.
  void for_each_chunk(const std::function<void(Chunk)>& job) const {
    const auto run_chunks = [&](Chunk run) {
      for (std::size_t begin = run.begin; begin < run.end; begin += kChunkRows) {
        job({begin, std::min(begin + kChunkRows, run.end)});
      }
    };
    if (size_ < kMinParallelRows) return run_chunks({0, size_});
    const std::size_t chunks_per_run = size_ / (kChunkRows * kRunsPerWorker * worker_count()) + 1;
    parallel_for(size_, chunks_per_run * kChunkRows, run_chunks);
  }

  std::size_t size_;
  std::size_t dim_;
  FlatElements<T> elements_;
  /// The row whose turn it is at each step, or nothing if they go in their own order.
  std::vector<std::size_t> order_;
};

}  // namespace tamsket
