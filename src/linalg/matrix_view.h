#pragma once

#include <cstddef>

#include "array/ndarray.h"

namespace tamsket::linalg {

/// Unchecked access to the elements of an owned matrix, for as long as that keeps its memory.
class MatrixView {
 public:
  explicit MatrixView(NdArray<double>& matrix)
      : data_(matrix.as_mutable_slice().data()), rows_(matrix.dims()[0]), cols_(matrix.dims()[1]) {}

  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  double* row(std::size_t i) const { return data_ + i * cols_; }
  double& operator()(std::size_t i, std::size_t j) const { return row(i)[j]; }

 private:
  double* data_;
  std::size_t rows_;
  std::size_t cols_;
};

}  // namespace tamsket::linalg
