/// Reduced distances from a query to points, boxes and whole runs of rows.
///
/// A Ruler settles the metric, the dimension and the processor path once, when it is made. The
/// searches are then compiled once for each kind of index, and only the loops behind the Ruler once
/// for each of those choices.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "spatial/common.h"

namespace tamsket {

/// A sequence of rows of a row-major matrix, which must outlive it.
template <class T>
struct Rows {
  const T* matrix;
  /// Row i of the sequence is row `numbers[i]` of the matrix; without `numbers`, row i.
  const std::size_t* numbers;
  std::size_t dim;

  const T* operator[](std::size_t i) const { return matrix + (numbers ? numbers[i] : i) * dim; }
};

/// The loops for one metric on one kind of processor. All of them give the same value, to the bit,
/// for the same pair of points.
template <class T>
struct DistanceLoops {
  /// The most rows in one call of `to_rows`: one for each bit of its result.
  static constexpr std::size_t kMaxRows = 64;

  T (*to_point)(const T* query, const T* point, std::size_t dim);
  /// `box` is the `dim` lower edges followed by the `dim` upper ones.
  T (*to_box)(const T* query, const T* box, std::size_t dim);
  /// Measures `count` rows (at least one), from row `first` on, into an `out` with room for
  /// `kMaxRows`. Bit i of the result is set when `out[i]` is not greater than `limit`.
  std::uint64_t (*to_rows)(const T* query, const Rows<T>& rows, std::size_t first,
                           std::size_t count, T limit, T* out);
};

template <class T>
class Ruler {
 public:
  Ruler(DistanceMetric metric, std::size_t dim);

  /// The reduced distance of two points. Chebyshev passes over NaN differences.
  T reduced_distance(const T* a, const T* b) const { return loops_.to_point(a, b, dim_); }

  /// The reduced distance to the nearest point of a box: its lower edges, then its upper edges.
  T to_box(const T* query, const T* box) const { return loops_.to_box(query, box, dim_); }

  /// Calls `visit(i, reduced distance)`, in order, for every row i from `start` up to `end` whose
  /// distance is not greater than `limit`, which includes NaN. The limit is read again now and
  /// then, so `visit` may lower it to be spared calls.
  template <class Visit>
  void scan(const T* query, const Rows<T>& rows, std::size_t start, std::size_t end, const T& limit,
            Visit visit) const {
    std::array<T, DistanceLoops<T>::kMaxRows> distances;
    for (std::size_t first = start; first < end; first += distances.size()) {
      const std::size_t count = std::min(distances.size(), end - first);
      std::uint64_t near = loops_.to_rows(query, rows, first, count, limit, distances.data());
      for (; near != 0; near &= near - 1) {
        const int i = std::countr_zero(near);
        visit(first + i, distances[i]);
      }
    }
  }

  /// The same for every row, however far.
  template <class Visit>
  void scan(const T* query, const Rows<T>& rows, std::size_t start, std::size_t end,
            Visit visit) const {
    scan(query, rows, start, end, std::numeric_limits<T>::infinity(), visit);
  }

 private:
  DistanceLoops<T> loops_;
  std::size_t dim_;
};

}  // namespace tamsket
