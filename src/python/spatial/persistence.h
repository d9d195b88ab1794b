/// Saving, loading and pickling, the same for the six indexes and the reducer.
///
/// Unpickling takes two steps: `_reconstruct` makes an object that holds nothing, and
/// `__setstate__` fills it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "persist/file.h"
#include "python/binding/bytes.h"
#include "python/binding/class_builder.h"

namespace tamsket::python {

/// A class that names its `State` from persist/state.h, and can be made from what that reads, or
/// from nothing. Its `visit(visitor)` hands over what it holds, or fails if it holds nothing.
template <class Py>
concept Persistent = BoundClass<Py> && requires(std::string_view state) {
  Py{};
  Py{Py::State::read(state)};
};

namespace persistence {

template <class Py>
Ref class_of() {
  return Ref::borrow(reinterpret_cast<PyObject*>(class_object<Py>));
}

template <class Py>
Bytes get_state(const Py& self) {
  return self.visit([](const auto& held) {
    const auto write = [&](char* out) { return Py::State::write(held, out); };
    const std::size_t size = write(nullptr);
    auto state = attempt([&] { return Bytes::make(size, write); });
    check_value(state.has_value(),
                "invalid value write: error while writing multi-byte MessagePack value");
    return std::move(*state);
  });
}

/// `source` is what a message calls the bytes.
template <class Py>
Py from_state(std::string_view state, std::string_view source) {
  check_value(!Py::State::kHasTag || !state.empty(), "Empty {}", source);
  return Py{Py::State::read(state)};
}

template <class Py>
void set_state(Py& self, const Bytes& state) {
  self = from_state<Py>(state.view(), "state");
}

template <class Py>
std::tuple<Ref, std::tuple<Ref>, Bytes> reduce(const Py& self) {
  Bytes state = get_state(self);
  return {Ref::import("tamsket._core.spatial").attr("_reconstruct"), std::tuple(class_of<Py>()),
          std::move(state)};
}

template <class Py>
void save(const Py& self, const std::string& path) {
  persist::write_file(path, get_state(self).view());
}

template <class Py>
Py load(const std::string& path) {
  return from_state<Py>(persist::read_file(path), "file");
}

}  // namespace persistence

template <Persistent Py>
void define_persistence(ClassBuilder<Py>& cls) {
  cls.template method<"save($self, path)", &persistence::save<Py>>();
  cls.template function<"load(path)", &persistence::load<Py>>();
  cls.template method<"__getstate__($self)", &persistence::get_state<Py>>();
  cls.template method<"__setstate__($self, state)", &persistence::set_state<Py>>();
  cls.template method<"__reduce__($self)", &persistence::reduce<Py>>();
}

/// An empty object of the first of these classes that equals `cls`.
template <Persistent Py, Persistent... Others>
Ref reconstruct(const Ref& cls) {
  const Ref comparison =
      Ref::steal(PyObject_RichCompare(cls.get(), persistence::class_of<Py>().get(), Py_EQ));
  if (is_true(comparison)) return to_python(Py{});
  if constexpr (sizeof...(Others) > 0) {
    return reconstruct<Others...>(cls);
  } else {
    fail(ErrorKind::Value, "Unknown spatial type for reconstruction");
  }
}

}  // namespace tamsket::python
