/// The border between C++ exceptions and Python's.
#pragma once

#include <concepts>
#include <optional>
#include <string_view>
#include <type_traits>

#include "python/binding/ref.h"
#include "support/error.h"

namespace tamsket::python {

/// Sets the Python exception that stands for the C++ exception being handled.
void raise_current_exception() noexcept;

/// Runs `body` on behalf of the interpreter. If it throws, sets the Python exception and returns
/// what the C API takes for a failure: null for a `Ref`, and -1 for an integer.
template <class Body>
auto guard(Body body) noexcept {
  constexpr bool kReturnsObject = std::same_as<std::invoke_result_t<Body>, Ref>;
  using Result = std::conditional_t<kReturnsObject, PyObject*, std::invoke_result_t<Body>>;
  try {
    if constexpr (kReturnsObject) {
      return body().release();
    } else {
      return body();
    }
  } catch (...) {
    raise_current_exception();
  }
  if constexpr (kReturnsObject) {
    return Result{nullptr};
  } else {
    return Result{-1};
  }
}

/// The result of `body`, or nothing if it fails, in which case its error is dropped.
template <class Body>
std::optional<std::invoke_result_t<Body>> attempt(Body body) {
  try {
    return body();
  } catch (const PythonError&) {
    PyErr_Clear();
    return std::nullopt;
  } catch (const Error&) {
    return std::nullopt;
  }
}

/// Throws on the exception being handled. A `TypeError` is reworded to name `parameter`.
[[noreturn]] void rethrow_as_argument_error(std::string_view parameter);

/// Throws the `TypeError` for an `object` that is not the `expected` kind of thing.
[[noreturn]] void fail_cast(PyObject* object, std::string_view expected);

}  // namespace tamsket::python
