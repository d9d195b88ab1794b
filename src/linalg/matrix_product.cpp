// The speed comes from working on many sums at once, never from reordering one. A tile of the
// result stays in registers while it takes in a slice of the depth; the columns of `b` that it
// reads are first copied side by side into a panel that fits the first-level cache.
#include "linalg/matrix_product.h"

#include <algorithm>
#include <cstring>

#include "vossel_float/dispatch.h"

namespace tamsket::linalg {
namespace {

constexpr std::size_t kTileRows = 4;
constexpr std::size_t kTileVectors = 2;
constexpr std::size_t kPanelDepth = 256;
/// This many rows of `a`, one panel deep, stay in the second-level cache from panel to panel.
constexpr std::size_t kBlockRows = 128;

template <class T, std::size_t kVectorBytes>
class Panel {
 public:
  static constexpr std::size_t kCols = kTileVectors * kVectorBytes / sizeof(T);

  /// Copies in `depth` rows of `cols` columns, padding each with zeros.
  void load(const T* b, std::size_t stride, std::size_t depth, std::size_t cols) {
    depth_ = depth;
    cols_ = cols;
    for (std::size_t k = 0; k < depth; ++k) read(b + k * stride, rows_[k]);
  }

  /// Adds the product of `kRows` rows of `a` with the panel to as many rows of `out`.
  template <std::size_t kRows>
  void accumulate(const T* a, std::size_t a_stride, T* out, std::size_t out_stride) const {
    Row sums[kRows];
    for (std::size_t i = 0; i < kRows; ++i) read(out + i * out_stride, sums[i]);
    for (std::size_t k = 0; k < depth_; ++k) {
      for (std::size_t i = 0; i < kRows; ++i) {
        for (std::size_t v = 0; v < kTileVectors; ++v) {
          sums[i].vectors[v] += a[i * a_stride + k] * rows_[k].vectors[v];
        }
      }
    }
    for (std::size_t i = 0; i < kRows; ++i) copy_row(&sums[i], out + i * out_stride);
  }

 private:
  struct Row {
    [[gnu::vector_size(kVectorBytes)]] typedef T Vector;
    Vector vectors[kTileVectors];
  };

  void read(const T* from, Row& row) const {
    row = {};
    copy_row(from, &row);
  }

  /// The usual full width is told apart so that it compiles to plain vector moves.
  void copy_row(const void* from, void* to) const {
    if (cols_ == kCols) {
      std::memcpy(to, from, sizeof(Row));
    } else {
      std::memcpy(to, from, cols_ * sizeof(T));
    }
  }

  Row rows_[kPanelDepth];
  std::size_t depth_ = 0;
  std::size_t cols_ = 0;
};

/// Adds to `rows` rows of `out` their products over `depth` terms; `size` gives the strides.
template <class Panel, class T>
void accumulate_block(const T* a, const T* b, T* out, std::size_t rows, std::size_t depth,
                      ProductSize size) {
  Panel panel;
  for (std::size_t j = 0; j < size.cols; j += Panel::kCols) {
    panel.load(b + j, size.cols, depth, std::min(Panel::kCols, size.cols - j));
    std::size_t i = 0;
    for (; i + kTileRows <= rows; i += kTileRows) {
      panel.template accumulate<kTileRows>(a + i * size.depth, size.depth, out + i * size.cols + j,
                                           size.cols);
    }
    for (; i < rows; ++i) {
      panel.template accumulate<1>(a + i * size.depth, size.depth, out + i * size.cols + j,
                                   size.cols);
    }
  }
}

}  // namespace

template <std::floating_point T>
void multiply_matrices(const T* a, const T* b, T* out, ProductSize size) {
  if (size.cols == 0) return;
  std::fill_n(out, size.rows * size.cols, -T{0});
  vossel_float::with_kernels([&]<class Kernels>(Kernels) {
    for (std::size_t i = 0; i < size.rows; i += kBlockRows) {
      for (std::size_t k = 0; k < size.depth; k += kPanelDepth) {
        accumulate_block<Panel<T, Kernels::kVectorBytes>>(
            a + i * size.depth + k, b + k * size.cols, out + i * size.cols,
            std::min(kBlockRows, size.rows - i), std::min(kPanelDepth, size.depth - k), size);
      }
    }
  });
}

template void multiply_matrices(const double*, const double*, double*, ProductSize);
template void multiply_matrices(const float*, const float*, float*, ProductSize);

}  // namespace tamsket::linalg
