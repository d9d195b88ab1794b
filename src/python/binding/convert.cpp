#include "python/binding/convert.h"

#include <cstddef>

namespace tamsket::python {

bool is_bool(PyObject* object) {
  // Going by the name spares loading NumPy for a flag. NumPy 2 dropped the underscore.
  const std::string_view type = Py_TYPE(object)->tp_name;
  return PyBool_Check(object) || type == "numpy.bool" || type == "numpy.bool_";
}

bool is_true(const Ref& object) {
  const int truth = PyObject_IsTrue(object.get());
  check_status(truth);
  return truth != 0;
}

std::string str_of(const Ref& object) {
  return from_python<std::string>(Ref::steal(PyObject_Str(object.get())).get());
}

Ref make_list(std::span<Ref> items) {
  Ref list = Ref::steal(PyList_New(std::ssize(items)));
  Py_ssize_t position = 0;
  for (Ref& item : items) PyList_SET_ITEM(list.get(), position++, item.release());
  return list;
}

Ref make_tuple(std::span<Ref> items) {
  Ref tuple = Ref::steal(PyTuple_New(std::ssize(items)));
  Py_ssize_t position = 0;
  for (Ref& item : items) PyTuple_SET_ITEM(tuple.get(), position++, item.release());
  return tuple;
}

bool FromPython<bool>::convert(PyObject* object) {
  if (!is_bool(object)) fail_cast(object, "bool");
  return is_true(Ref::borrow(object));
}

std::string FromPython<std::string>::convert(PyObject* object) {
  if (!PyUnicode_Check(object)) fail_cast(object, "str");
  Py_ssize_t length = 0;
  const char* const text = PyUnicode_AsUTF8AndSize(object, &length);
  if (text == nullptr) throw PythonError{};
  return {text, static_cast<std::size_t>(length)};
}

}  // namespace tamsket::python
