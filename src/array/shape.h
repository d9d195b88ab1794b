#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace tamsket {

/// One number for each axis: sizes, strides or positions.
using Dims = std::vector<std::size_t>;

/// The sizes of an array's axes. No axes at all means one element.
class Shape {
 public:
  /// A `ValueError` if the product of the nonzero dims exceeds `kMaxSize`, so that no size or
  /// stride of any shape overflows. An empty array can still have huge dims: loop over elements,
  /// not rows.
  explicit Shape(Dims dims);

  static Shape d1(std::size_t n) { return Shape(Dims{n}); }
  static Shape d2(std::size_t rows, std::size_t cols) { return Shape(Dims{rows, cols}); }

  const Dims& dims() const { return dims_; }
  std::size_t ndim() const { return dims_.size(); }
  std::size_t size() const { return size_; }
  std::size_t operator[](std::size_t axis) const { return dims_[axis]; }
  bool operator==(const Shape&) const = default;

  Dims strides_row_major() const;

  /// The shape that both broadcast to by NumPy's rule, if there is one.
  std::optional<Shape> broadcast(const Shape& other) const;

 private:
  Dims dims_;
  std::size_t size_ = 1;
};

}  // namespace tamsket
