/// States: the bytes in a saved file or a pickle. docs/file-format.md describes them.
///
/// A state is read back bit for bit, and nothing is rebuilt. What is read is safe to search,
/// however damaged or hostile the bytes were; all that is refused is a `ValueError`.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>

#include "projection/projection_reducer.h"

namespace tamsket::persist {

/// The state of one of the six indexes: a byte for its element type, then its record.
template <template <class> class Index>
struct IndexState {
  using Loaded = std::variant<Index<double>, Index<float>>;
  static constexpr bool kHasTag = true;

  /// Writes the state to `out`, unless that is null, and returns its size.
  static std::size_t write(const Index<double>& index, char* out);
  static std::size_t write(const Index<float>& index, char* out);

  /// Requires at least one byte. Bytes after the record are ignored.
  static Loaded read(std::string_view state);
};

/// The same for the reducer, whose state is just its record.
struct ReducerState {
  using Loaded = ProjectionReducer;
  static constexpr bool kHasTag = false;

  static std::size_t write(const ProjectionReducer& reducer, char* out);
  static ProjectionReducer read(std::string_view state);
};

}  // namespace tamsket::persist
