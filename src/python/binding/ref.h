/// References to Python objects. `Ref` does all the counting; a plain `PyObject*` is borrowed.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <concepts>
#include <exception>
#include <utility>

namespace tamsket::python {

/// Thrown when the interpreter has set an exception, which stays set on the way out.
struct PythonError : std::exception {};

/// Throws `PythonError` for the negative status by which the C API reports a failure.
inline void check_status(Py_ssize_t status) {
  if (status < 0) throw PythonError{};
}

class Ref {
 public:
  Ref() = default;
  Ref(const Ref& other) : object_(Py_XNewRef(other.object_)) {}
  Ref(Ref&& other) noexcept : object_(other.release()) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() { Py_XDECREF(object_); }

  /// A new reference to a borrowed object.
  static Ref borrow(PyObject* object) { return Ref(Py_XNewRef(object)); }

  /// Takes over the result of a C API call, and throws `PythonError` if the call failed.
  static Ref steal(PyObject* result) {
    if (result == nullptr) throw PythonError{};
    return Ref(result);
  }

  /// As `steal`, but a null result gives an empty reference.
  static Ref steal_or_empty(PyObject* result) { return Ref(result); }

  static Ref none() { return borrow(Py_None); }
  static Ref import(const char* module) { return steal(PyImport_ImportModule(module)); }

  PyObject* get() const { return object_; }
  [[nodiscard]] PyObject* release() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }
  bool is_none() const { return object_ == Py_None; }

  Ref attr(const char* name) const { return steal(attr_or_empty(name).release()); }

  /// As `attr`, but a failure gives an empty reference and leaves its exception set.
  Ref attr_or_empty(const char* name) const {
    // The interpreter's attribute cache goes by identity, and would fill up with fresh strings.
    return steal_or_empty(PyObject_GetAttr(object_, steal(PyUnicode_InternFromString(name)).get()));
  }

  Ref operator()(const std::same_as<Ref> auto&... args) const {
    return steal(PyObject_CallFunctionObjArgs(object_, args.get()..., nullptr));
  }

 private:
  explicit Ref(PyObject* object) : object_(object) {}

  PyObject* object_ = nullptr;
};

}  // namespace tamsket::python
