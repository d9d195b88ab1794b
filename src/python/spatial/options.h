/// The option strings of the spatial classes, in any letter case. Other text is a `ValueError`.
#pragma once

#include <string_view>

#include "projection/random_projection.h"
#include "spatial/common.h"
#include "spatial/trees/vp_tree.h"

namespace tamsket::python {

DistanceMetric parse_metric(std::string_view text);
KernelType parse_kernel(std::string_view text);
/// Only "sparse" has a use for the `density`.
ProjectionType parse_projection_type(std::string_view text, double density);
VantagePointSelection parse_vantage_selection(std::string_view text);

}  // namespace tamsket::python
