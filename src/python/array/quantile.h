#pragma once

#include <span>

#include "python/array/array_like.h"
#include "stats/stats.h"

namespace tamsket::python {

/// A float for a level that is a Python number, and a vector for an array of levels of any shape.
inline Ref quantile_at(std::span<const double> values, const ArrayLike& q) {
  if (const auto level = q.as_number()) return to_python(stats::quantile(values, *level));
  return to_python(NdArray(stats::quantiles(values, q.view().as_slice_unchecked())));
}

}  // namespace tamsket::python
