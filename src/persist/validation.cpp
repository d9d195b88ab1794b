#include "persist/validation.h"

#include <optional>
#include <utility>

namespace tamsket::persist {
namespace {

std::optional<Shape> try_shape(Dims dims) {
  try {
    return Shape(std::move(dims));
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

Error invalid_state(std::string_view rule) {
  return {ErrorKind::Value, format_text("Invalid state: {}", rule)};
}

Shape validate_layout(Dims dims, const Dims& strides, std::size_t storage_length) {
  std::optional<Shape> shape = try_shape(std::move(dims));
  check_state(shape && shape->size() == storage_length,
              "`storage` must have as many elements as `shape` has");
  check_state(strides == shape->strides_row_major(),
              "`strides` must be the row-major ones of `shape`");
  return std::move(*shape);
}

void validate(const ProjectionReducer& reducer) {
  const RandomProjection& projection = reducer.projection;
  check_state(projection.matrix.dims() == Dims{projection.input_dim, projection.output_dim},
              "`matrix` must have the shape [`input_dim`, `output_dim`]");
}

}  // namespace tamsket::persist
