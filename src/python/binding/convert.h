/// Conversions between Python objects and C++ values. The C++ type chooses the conversion; a new
/// type joins by specialising `FromPython` or `ToPython`.
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "python/binding/errors.h"
#include "python/binding/ref.h"
#include "python/binding/sequence.h"

namespace tamsket::python {

template <class T>
struct FromPython;

template <class T>
T from_python(PyObject* object) {
  return FromPython<T>::convert(object);
}

/// `from_python`, or nothing if the object does not convert.
template <class T>
std::optional<T> try_from_python(PyObject* object) {
  return attempt([object] { return from_python<T>(object); });
}

template <class T>
struct ToPython;

template <class T>
Ref to_python(T value) {
  return ToPython<T>::convert(std::move(value));
}

/// Whether `object` is a Python `bool` or a NumPy one.
bool is_bool(PyObject* object);

/// Python's `bool(object)` and `str(object)`.
bool is_true(const Ref& object);
std::string str_of(const Ref& object);

/// A list or a tuple that takes over `items`.
Ref make_list(std::span<Ref> items);
Ref make_tuple(std::span<Ref> items);

template <>
struct FromPython<Ref> {
  static Ref convert(PyObject* object) { return Ref::borrow(object); }
};

template <>
struct FromPython<bool> {
  static bool convert(PyObject* object);
};

/// Anything with `__float__` or `__index__`.
template <std::floating_point T>
struct FromPython<T> {
  static T convert(PyObject* object) {
    const double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred() != nullptr) throw PythonError{};
    return static_cast<T>(value);
  }
};

/// Anything with `__index__`. A value out of range is the interpreter's `OverflowError`.
template <std::integral T>
  requires(sizeof(T) == sizeof(long long))
struct FromPython<T> {
  static T convert(PyObject* object) {
    const Ref index = Ref::steal(PyNumber_Index(object));
    const T value = std::is_signed_v<T> ? static_cast<T>(PyLong_AsLongLong(index.get()))
                                        : static_cast<T>(PyLong_AsUnsignedLongLong(index.get()));
    if (value == static_cast<T>(-1) && PyErr_Occurred() != nullptr) throw PythonError{};
    return value;
  }
};

template <>
struct FromPython<std::string> {
  static std::string convert(PyObject* object);
};

template <class T>
struct FromPython<std::optional<T>> {
  static std::optional<T> convert(PyObject* object) {
    if (object == Py_None) return std::nullopt;
    return from_python<T>(object);
  }
};

template <class T>
struct FromPython<std::vector<T>> {
  static std::vector<T> convert(PyObject* object) {
    if (!is_sequence(object)) fail_cast(object, "Sequence");
    std::vector<T> items;
    items.reserve(length_hint(object));
    for_each_item(object, [&](PyObject* item) {
      items.push_back(from_python<T>(item));
      return true;
    });
    return items;
  }
};

template <>
struct ToPython<Ref> {
  static Ref convert(Ref object) { return object; }
};

template <class T>
  requires std::is_arithmetic_v<T>
struct ToPython<T> {
  static Ref convert(T value) {
    if constexpr (std::same_as<T, bool>) {
      return Ref::borrow(value ? Py_True : Py_False);
    } else if constexpr (std::floating_point<T>) {
      return Ref::steal(PyFloat_FromDouble(value));
    } else if constexpr (std::is_signed_v<T>) {
      return Ref::steal(PyLong_FromLongLong(value));
    } else {
      return Ref::steal(PyLong_FromUnsignedLongLong(value));
    }
  }
};

/// Messages can quote bytes from a damaged file, so what is not UTF-8 is replaced.
template <std::convertible_to<std::string_view> T>
struct ToPython<T> {
  static Ref convert(std::string_view text) {
    return Ref::steal(PyUnicode_DecodeUTF8(std::data(text), std::ssize(text), "replace"));
  }
};

template <class T>
struct ToPython<std::optional<T>> {
  static Ref convert(std::optional<T> value) {
    return value ? to_python(std::move(*value)) : Ref::none();
  }
};

template <class... T>
struct ToPython<std::variant<T...>> {
  static Ref convert(std::variant<T...> value) {
    return std::visit([](auto& held) { return to_python(std::move(held)); }, value);
  }
};

template <class... T>
struct ToPython<std::tuple<T...>> {
  static Ref convert(std::tuple<T...> values) {
    return std::apply(
        [](T&... value) {
          Ref items[] = {to_python(std::move(value))...};
          return make_tuple(items);
        },
        values);
  }
};

template <class A, class B>
struct ToPython<std::pair<A, B>> : ToPython<std::tuple<A, B>> {};

template <class T>
struct ToPython<std::vector<T>> {
  static Ref convert(std::vector<T> values) {
    std::vector<Ref> items;
    items.reserve(values.size());
    for (T& value : values) items.push_back(to_python(std::move(value)));
    return make_list(items);
  }
};

}  // namespace tamsket::python
