#include "python/binding/errors.h"

#include <new>
#include <stdexcept>
#include <string>

#include "python/binding/convert.h"

namespace tamsket::python {
namespace {

Ref exception_class(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Value: return Ref::borrow(PyExc_ValueError);
    case ErrorKind::Type: return Ref::borrow(PyExc_TypeError);
    case ErrorKind::Runtime: return Ref::borrow(PyExc_RuntimeError);
    case ErrorKind::Buffer: return Ref::borrow(PyExc_BufferError);
    case ErrorKind::Attribute: return Ref::borrow(PyExc_AttributeError);
    case ErrorKind::Import: return Ref::borrow(PyExc_ImportError);
    case ErrorKind::NotImplemented: return Ref::borrow(PyExc_NotImplementedError);
    case ErrorKind::Internal: break;
  }
  return Ref::import("tamsket").attr("InternalFailure");
}

void set_exception(ErrorKind kind, std::string_view message) noexcept {
  try {
    PyErr_Clear();
    const Ref type = exception_class(kind);
    PyErr_SetObject(type.get(), to_python(message).get());
  } catch (const PythonError&) {
    // What went wrong while reporting is already set as the exception.
  }
}

/// Clears the exception that is set, and returns it.
Ref take_exception() {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  return Ref::steal(value);
}

}  // namespace

void raise_current_exception() noexcept {
  try {
    throw;
  } catch (const PythonError&) {
    if (PyErr_Occurred() == nullptr) {
      PyErr_SetString(PyExc_SystemError, "a call failed, but no exception was set");
    }
  } catch (const Error& error) {
    set_exception(error.kind(), error.message());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::length_error&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    set_exception(ErrorKind::Internal, error.what());
  }
}

void rethrow_as_argument_error(std::string_view parameter) {
  raise_current_exception();
  if (PyErr_Occurred() != PyExc_TypeError) throw PythonError{};

  const Ref original = take_exception();
  const std::string reason = str_of(original);
  const Ref reworded =
      Ref::borrow(PyExc_TypeError)(to_python(format_text("argument '{}': {}", parameter, reason)));
  if (PyObject* cause = PyException_GetCause(original.get())) {
    PyException_SetCause(reworded.get(), cause);
  }
  PyErr_SetObject(PyExc_TypeError, reworded.get());
  throw PythonError{};
}

void fail_cast(PyObject* object, std::string_view expected) {
  const Ref name = Ref::steal(PyType_GetQualName(Py_TYPE(object)));
  fail(ErrorKind::Type, "'{}' object cannot be cast as '{}'", from_python<std::string>(name.get()),
       expected);
}

}  // namespace tamsket::python
