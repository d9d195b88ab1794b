#include "persist/state.h"

#include <cstdint>

#include "persist/array_record.h"
#include "persist/decode.h"
#include "persist/encode.h"
#include "persist/index_records.h"
#include "persist/index_validation.h"
#include "persist/projection_records.h"
#include "persist/validation.h"

namespace tamsket::persist {
namespace {

/// Both are small enough to be their own MessagePack encoding.
constexpr std::uint8_t kFloat64Tag = 0;
constexpr std::uint8_t kFloat32Tag = 1;

std::size_t write_values(char* out, const auto&... values) {
  Writer writer(out);
  (encode(writer, values), ...);
  return writer.size();
}

template <class Saved>
Saved read_record(std::string_view bytes) {
  Reader reader(bytes);
  Saved saved{};
  decode(reader, saved);
  reader.report_deferred();
  validate(saved);
  return saved;
}

}  // namespace

template <template <class> class Index>
std::size_t IndexState<Index>::write(const Index<double>& index, char* out) {
  return write_values(out, kFloat64Tag, index);
}

template <template <class> class Index>
std::size_t IndexState<Index>::write(const Index<float>& index, char* out) {
  return write_values(out, kFloat32Tag, index);
}

template <template <class> class Index>
typename IndexState<Index>::Loaded IndexState<Index>::read(std::string_view state) {
  const auto tag = static_cast<std::uint8_t>(state.front());
  if (tag == kFloat64Tag) return read_record<Index<double>>(state.substr(1));
  check_value(tag == kFloat32Tag, "Unknown dtype tag: {}", tag);
  return read_record<Index<float>>(state.substr(1));
}

std::size_t ReducerState::write(const ProjectionReducer& reducer, char* out) {
  return write_values(out, reducer);
}

ProjectionReducer ReducerState::read(std::string_view state) {
  return read_record<ProjectionReducer>(state);
}

template struct IndexState<KDTree>;
template struct IndexState<BallTree>;
template struct IndexState<VPTree>;
template struct IndexState<RPTree>;
template struct IndexState<AggTree>;
template struct IndexState<BruteForce>;

}  // namespace tamsket::persist
