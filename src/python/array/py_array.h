/// The native side of the Python class `Array`. With this header, a bound function can return an
/// `NdArray`, and Python gets a new `Array`.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include "array/ndarray.h"
#include "python/binding/class_builder.h"

namespace tamsket::python {

using ArrayData = std::variant<NdArray<double>, NdArray<float>, NdArray<std::int64_t>>;

/// An array of any element type, until an index takes its contents. From then on it is consumed,
/// and everything that would read it is a `RuntimeError`.
class PyArray {
 public:
  static constexpr const char* kPythonName = "builtins.Array";
  static void define(ClassBuilder<PyArray>& cls);

  template <Element T>
  PyArray(NdArray<T> array) : data_(std::move(array)) {}

  // These two answer for a consumed array too, which keeps its type.
  bool alive() const { return alive_; }
  template <Element T>
  bool holds() const {
    return std::holds_alternative<NdArray<T>>(data_);
  }

  void check_alive() const {
    if (!alive_) {
      fail(ErrorKind::Runtime, "Array consumed by tree, use tree.data to access the data");
    }
  }

  /// `visitor` of the `NdArray`, whatever its element type.
  decltype(auto) visit(auto visitor) const {
    check_alive();
    return std::visit(visitor, data_);
  }
  decltype(auto) visit(auto visitor) {
    check_alive();
    return std::visit(visitor, data_);
  }

  /// The same for an `operation` that integers do not have, and for which they are a `TypeError`.
  auto visit_floats(std::string_view operation, auto visitor) const {
    check_alive();
    check_type(!holds<std::int64_t>(), "{} not supported for integer arrays", operation);
    return holds<double>() ? visitor(as<double>()) : visitor(as<float>());
  }

  const Shape& shape() const {
    return visit([](const auto& array) -> const Shape& { return array.shape(); });
  }

  /// The array, or a `TypeError` if its elements are not `T`.
  template <Element T>
  const NdArray<T>& as() const {
    check_alive();
    check_type(holds<T>(), "operation not supported for non-{} arrays", kDtypeName<T>);
    return std::get<NdArray<T>>(data_);
  }

  /// Lends the contents to `build(contents)`, and returns what that makes of them. `build` may take
  /// them, but if it fails it must leave them as they were, since the array is consumed only once
  /// `build` has succeeded. A `BufferError` while its memory is exported.
  template <std::floating_point T>
  auto take(auto build) {
    static_cast<void>(as<T>());  // Consumed, or of another type.
    if (open_exports_ > 0) {
      fail(ErrorKind::Buffer, "Cannot take the contents of an Array while its buffer is exported");
    }
    auto placeholder = NdArray<T>::zeros(Shape::d2(0, 0));
    NdArray<T>& contents = std::get<NdArray<T>>(data_);
    auto built = build(contents);
    // Whatever the build did not take goes last: releasing a NumPy array can run code that looks
    // at this one.
    alive_ = false;
    std::swap(contents, placeholder);
    return built;
  }

  void count_export() const { ++open_exports_; }
  void count_release() const { --open_exports_; }

 private:
  ArrayData data_;
  bool alive_ = true;
  mutable std::size_t open_exports_ = 0;
};

template <Element T>
struct ToPython<NdArray<T>> : ToPython<PyArray> {};

}  // namespace tamsket::python
