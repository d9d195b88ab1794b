// The submodule `ndutils`. Its factories are those of `Array`, in array/factories.cpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "array/constructors.h"
#include "linalg/basic.h"
#include "python/array/array_like.h"
#include "python/array/members.h"
#include "python/submodules.h"

namespace tamsket::python {
namespace {

NdArray<double> outer(const ArrayLike& a, const ArrayLike& b) {
  const NdArray<double> left = a.view();
  return linalg::outer(left, b.view());
}

template <Element T>
PyArray share_numpy(const Ref& object) {
  const std::optional<NumpyArray> array = NumpyArray::from(object.get());
  if (!array || !array->holds<T>()) fail(ErrorKind::Type, "expected {} numpy array", kDtypeName<T>);
  return array->read<T>();
}

PyArray from_numpy(const Ref& arr) {
  const Ref dtype = arr.attr("dtype");
  const auto kind = from_python<std::string>(dtype.attr("kind").get());
  if (kind == "i" || kind == "u") return share_numpy<std::int64_t>(arr);
  check_type(kind == "f", "unsupported numpy dtype kind: '{}'", kind);
  const bool is_single = from_python<std::size_t>(dtype.attr("itemsize").get()) == sizeof(float);
  return is_single ? share_numpy<float>(arr) : share_numpy<double>(arr);
}

NdArray<double> column_stack(const std::vector<Borrow<const PyArray>>& arrays) {
  check_value(!arrays.empty(), "Need at least one array");
  std::vector<NdArray<double>> columns;
  columns.reserve(arrays.size());
  for (const auto& array : arrays) columns.push_back(array->as<double>().alias());
  return tamsket::column_stack(columns);
}

/// Unlike everywhere else, an argument of the wrong element type or shape is an internal failure.
NdArray<double> endpoint(const ArrayLike& argument) {
  try {
    return argument.view();
  } catch (const Error& error) {
    if (error.kind() == ErrorKind::Runtime) throw;
    fail(ErrorKind::Internal, "linspace cannot convert an endpoint: {}", error.message());
  }
}

NdArray<double> linspace(const ArrayLike& start, const ArrayLike& stop, std::int64_t num) {
  const NdArray<double> from = endpoint(start);
  return tamsket::linspace(from, endpoint(stop), num);
}

}  // namespace

void register_ndutils(Module& module) {
  module.function<"outer(a, b)", &outer>();
  module.function<"from_numpy(arr)", &from_numpy>();
  module.function<"to_numpy(arr)", &to_numpy>();
  define_factories(module);
  module.function<"column_stack(arrays)", &column_stack>();
  module.function<"linspace(start, stop, num)", &linspace>();
}

}  // namespace tamsket::python
