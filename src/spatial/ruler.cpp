// One sum cannot be vectorised without changing its last bits, so the loop over rows works on four
// sums at once: each lane of a vector belongs to one row.
#include "spatial/ruler.h"

#include <cstring>
#include <type_traits>

#include "vossel_float/dispatch.h"

namespace tamsket {
namespace {

using vossel_float::FourRows;
using vossel_float::NearestInBox;
using vossel_float::Quad;

// How each metric adds a difference to its total, for one row or for four.

struct SumOfSquares {
  template <class V>
  static void add(V& total, const V& difference) {
    total += difference * difference;
  }
};

struct SumOfMagnitudes {
  template <class V>
  static void add(V& total, const V& difference) {
    const V negated = -difference;
    total += difference > negated ? difference : negated;
  }
};

struct GreatestMagnitude {
  template <class V>
  static void add(V& total, const V& difference) {
    const V negated = -difference;
    const V magnitude = difference > negated ? difference : negated;
    total = magnitude > total ? magnitude : total;
  }
};

/// Turns four runs of four coordinates into four coordinates of four rows.
template <class V>
void transpose(V (&m)[4]) {
  const V even_01 = __builtin_shufflevector(m[0], m[1], 0, 4, 2, 6);
  const V odd_01 = __builtin_shufflevector(m[0], m[1], 1, 5, 3, 7);
  const V even_23 = __builtin_shufflevector(m[2], m[3], 0, 4, 2, 6);
  const V odd_23 = __builtin_shufflevector(m[2], m[3], 1, 5, 3, 7);
  m[0] = __builtin_shufflevector(even_01, even_23, 0, 1, 4, 5);
  m[1] = __builtin_shufflevector(odd_01, odd_23, 0, 1, 4, 5);
  m[2] = __builtin_shufflevector(even_01, even_23, 2, 3, 6, 7);
  m[3] = __builtin_shufflevector(odd_01, odd_23, 2, 3, 6, 7);
}

constexpr std::size_t kAnyDim = 0;

/// The `DistanceLoops` for points of `kDim` coordinates.
template <class T, class Kernels, class Metric, std::size_t kDim>
struct Loops {
  static constexpr bool kSquared = std::is_same_v<Metric, SumOfSquares>;

  template <class Point>
  static T to_one(const T* query, Point point, std::size_t dim) {
    if constexpr (kDim != kAnyDim) dim = kDim;
    if constexpr (kSquared) return Kernels::squared_euclidean(query, point, dim);
    T total = 0;
    for (std::size_t j = 0; j < dim; ++j) Metric::add(total, query[j] - point[j]);
    return total;
  }

  static T to_box(const T* query, const T* box, std::size_t dim) {
    return to_one(query, NearestInBox<T>{query, box, box + dim}, dim);
  }

  static void to_four(const T* query, const FourRows<T>& rows, std::size_t dim, Quad<T>& totals) {
    std::size_t j = 0;
    if constexpr (kSquared) j = Kernels::begin_squared_euclidean(query, rows, dim, totals);
    for (; j + 4 <= dim; j += 4) {
      Quad<T> coordinates;
      std::memcpy(&coordinates, query + j, sizeof coordinates);
      Quad<T> differences[4];
      for (std::size_t i = 0; i < 4; ++i) {
        Quad<T> run;
        std::memcpy(&run, rows[i] + j, sizeof run);
        differences[i] = coordinates - run;
      }
      transpose(differences);
      for (const Quad<T>& difference : differences) Metric::add(totals, difference);
    }
    for (; j < dim; ++j) {
      Metric::add(totals, query[j] - Quad<T>{rows[0][j], rows[1][j], rows[2][j], rows[3][j]});
    }
  }

  static std::uint64_t to_rows(const T* query, const Rows<T>& all_rows, std::size_t first,
                               std::size_t count, T limit, T* out) {
    const Rows<T> rows{all_rows.matrix, all_rows.numbers, kDim == kAnyDim ? all_rows.dim : kDim};
    std::uint64_t far = 0;
    for (std::size_t i = 0; i < count; i += 4) {
      // The last row fills the lanes that are left over.
      FourRows<T> four;
      for (std::size_t k = 0; k < 4; ++k) four[k] = rows[first + std::min(i + k, count - 1)];
      Quad<T> totals{};
      to_four(query, four, rows.dim, totals);
      std::memcpy(out + i, &totals, sizeof totals);
      far |= Kernels::lanes_above(totals, limit) << i;
    }
    return ~far & ~std::uint64_t{0} >> (DistanceLoops<T>::kMaxRows - count);
  }

  static DistanceLoops<T> table() {
    return {&Kernels::template compiled<&to_one<const T*>>, &Kernels::template compiled<&to_box>,
            &Kernels::template compiled<&to_rows>};
  }
};

/// In the plane and in space, a loop over the coordinates would cost more than their arithmetic.
template <class T, class Kernels, class Metric>
DistanceLoops<T> choose_dimension(std::size_t dim) {
  if (dim == 2) return Loops<T, Kernels, Metric, 2>::table();
  if (dim == 3) return Loops<T, Kernels, Metric, 3>::table();
  return Loops<T, Kernels, Metric, kAnyDim>::table();
}

template <class T>
DistanceLoops<T> choose_loops(DistanceMetric metric, std::size_t dim) {
  return vossel_float::with_kernels([=]<class Kernels>(Kernels) {
    if (is_squared(metric)) return choose_dimension<T, Kernels, SumOfSquares>(dim);
    return metric == DistanceMetric::Manhattan
               ? choose_dimension<T, Kernels, SumOfMagnitudes>(dim)
               : choose_dimension<T, Kernels, GreatestMagnitude>(dim);
  });
}

}  // namespace

template <class T>
Ruler<T>::Ruler(DistanceMetric metric, std::size_t dim)
    : loops_(choose_loops<T>(metric, dim)), dim_(dim) {}

template class Ruler<double>;
template class Ruler<float>;

}  // namespace tamsket
