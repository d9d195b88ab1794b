#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "python/binding/convert.h"
#include "support/memory.h"

namespace tamsket::python {

/// A `bytes` object, whose content is read and written in place.
class Bytes {
 public:
  /// A `TypeError` for any other kind of object.
  explicit Bytes(Ref object) : object_(std::move(object)) {
    if (!PyBytes_Check(object_.get())) fail_cast(object_.get(), "bytes");
  }

  /// A new object of `size` bytes, which `fill(char*)` writes before anyone else can see them.
  static Bytes make(std::size_t size, auto fill) {
    Ref object = Ref::steal(PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size)));
    char* const content = PyBytes_AS_STRING(object.get());
    prefault(content, size);
    fill(content);
    return Bytes(std::move(object));
  }

  /// Lasts as long as this does.
  std::string_view view() const {
    return {PyBytes_AS_STRING(object_.get()),
            static_cast<std::size_t>(PyBytes_GET_SIZE(object_.get()))};
  }
  const Ref& object() const { return object_; }

 private:
  Ref object_;
};

template <>
struct FromPython<Bytes> {
  static Bytes convert(PyObject* object) { return Bytes(Ref::borrow(object)); }
};

template <>
struct ToPython<Bytes> {
  static Ref convert(const Bytes& bytes) { return bytes.object(); }
};

}  // namespace tamsket::python
