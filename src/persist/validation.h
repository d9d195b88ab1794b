/// The border between a decoded state and the searches, which check nothing.
///
/// Everything that a search uses as a size, a position or a link is checked here; what it only
/// computes with (coordinates, radii, moments) may be any value at all. A fault is a `ValueError`
/// that names the field.
#pragma once

#include <cstddef>
#include <string_view>

#include "array/shape.h"
#include "projection/projection_reducer.h"
#include "support/error.h"

namespace tamsket::persist {

/// The error of a state that breaks `rule`.
Error invalid_state(std::string_view rule);

inline void check_state(bool holds, std::string_view rule) {
  if (!holds) throw invalid_state(rule);
}

/// The shape of an array with these fields, which must describe one row-major run.
Shape validate_layout(Dims dims, const Dims& strides, std::size_t storage_length);

void validate(const ProjectionReducer& reducer);

}  // namespace tamsket::persist
