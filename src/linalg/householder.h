#pragma once

#include "linalg/matrix_view.h"

namespace tamsket::linalg {

/// A norm or a pivot below this counts as zero.
inline constexpr double kNegligible = 1e-14;

/// Makes `r` upper triangular by Householder reflections, and applies each of them to `companion`,
/// which has as many rows. With A = Q R, `r` goes from A to R and `companion` from B to Qᵀ B.
/// A column that is already negligible from the diagonal down gets no reflection.
void triangularize(MatrixView r, MatrixView companion);

}  // namespace tamsket::linalg
