#pragma once

#include "linalg/matrix_view.h"

namespace tamsket::linalg {

/// A norm or a pivot below this counts as zero.
inline constexpr double kNegligible = 1e-14;

/// Makes A upper triangular by Householder reflections, and applies each of them to a B of as many
/// rows: with A = Q R, A becomes R and B becomes Qᵀ B. A column that is already negligible from the
/// diagonal down gets no reflection.
///
/// Both are passed transposed, so that the columns on which a reflection works are contiguous.
void triangularize(MatrixView a_transposed, MatrixView b_transposed);

}  // namespace tamsket::linalg
