/// Correlations of two 1-D arrays of one length. Anything else is an internal failure.
#pragma once

#include "array/ndarray.h"

namespace tamsket::stats {

/// Each element's rank, from 1. Equal values share the average of their ranks; NaN ranks last.
NdArray<double> ranks(const NdArray<double>& a);

/// Pearson's coefficient, or 0 when either array has no spread.
double pearson(const NdArray<double>& a, const NdArray<double>& b);

/// Pearson's coefficient of the ranks.
double spearman(const NdArray<double>& a, const NdArray<double>& b);

}  // namespace tamsket::stats
