#pragma once

#include "linalg/matrix_view.h"

namespace tamsket::linalg {

/// Diagonalises `a`, which is symmetric up to rounding, by cyclic Jacobi rotations, and applies
/// each of them to the columns of `vectors` too.
void diagonalize_symmetric(MatrixView a, MatrixView vectors);

}  // namespace tamsket::linalg
