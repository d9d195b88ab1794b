/// Python objects that hold a C++ value, and the borrows that guard it.
///
/// A call holds a borrow of each such object that it uses. Converting an argument can run Python
/// code that calls back into the same object; a borrow that would let one call change what another
/// is reading is then refused. The interpreter lock is never released, so a plain count will do.
#pragma once

#include <concepts>
#include <cstddef>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "python/binding/convert.h"

namespace tamsket::python {

/// A C++ type that Python sees as a class. It names that class in full, as in
/// "tamsket._core.spatial.KDTree", and lists its members in `static void define(ClassBuilder<T>&)`.
template <class T>
concept BoundClass = requires {
  { T::kPythonName } -> std::convertible_to<const char*>;
};

template <BoundClass T>
constexpr std::string_view class_name() {
  const std::string_view full_name = T::kPythonName;
  return full_name.substr(full_name.rfind('.') + 1);
}

/// Made when the class is first added to a module, and kept for the life of the process.
template <BoundClass T>
inline PyTypeObject* class_object = nullptr;

template <BoundClass T>
bool is_instance(PyObject* object) {
  return Py_IS_TYPE(object, class_object<T>);
}

template <BoundClass T>
struct Instance : PyObject {
  static constexpr std::ptrdiff_t kExclusive = -1;

  std::ptrdiff_t borrows;  ///< How many shared borrows there are, or `kExclusive`.
  T value;

  /// A `TypeError` for any other kind of object.
  static Instance& of(PyObject* object) {
    if (!is_instance<T>(object)) fail_cast(object, class_name<T>());
    return *static_cast<Instance*>(object);
  }

  static void deallocate(PyObject* object) {
    const Ref type = Ref::steal_or_empty(reinterpret_cast<PyObject*>(Py_TYPE(object)));
    static_cast<Instance*>(object)->value.~T();
    Py_TYPE(object)->tp_free(object);
  }
};

/// Access to the value of a Python object: `Borrow<const T>` is shared, `Borrow<T>` exclusive.
template <class T>
class Borrow {
  using Object = Instance<std::remove_const_t<T>>;
  static constexpr bool kShared = std::is_const_v<T>;

 public:
  /// A conflict with another borrow is an error of the kind `refusal`.
  explicit Borrow(PyObject* object, ErrorKind refusal = ErrorKind::Runtime) {
    Object& instance = Object::of(object);
    if (!is_available(object)) {
      fail(refusal, kShared ? "Already mutably borrowed" : "Already borrowed");
    }
    instance.borrows = kShared ? instance.borrows + 1 : Object::kExclusive;
    object_ = Ref::borrow(object);
  }
  Borrow(Borrow&&) noexcept = default;
  Borrow& operator=(Borrow&&) = delete;
  ~Borrow() {
    if (object_) instance().borrows = kShared ? instance().borrows - 1 : 0;
  }

  /// Whether `object` is of this class and could be borrowed now.
  static bool is_available(PyObject* object) {
    if (!is_instance<std::remove_const_t<T>>(object)) return false;
    const std::ptrdiff_t borrows = static_cast<Object*>(object)->borrows;
    return kShared ? borrows != Object::kExclusive : borrows == 0;
  }

  T& operator*() const { return instance().value; }
  T* operator->() const { return &instance().value; }
  operator T&() const { return instance().value; }

 private:
  Object& instance() const { return *static_cast<Object*>(object_.get()); }

  Ref object_;
};

template <class T>
struct FromPython<Borrow<T>> {
  static Borrow<T> convert(PyObject* object) { return Borrow<T>(object); }
};

/// By value: a copy made at that moment.
template <BoundClass T>
struct FromPython<T> {
  static T convert(PyObject* object) { return *Borrow<const T>(object); }
};

/// A new object that takes over the value.
template <BoundClass T>
struct ToPython<T> {
  static_assert(std::is_nothrow_move_constructible_v<T>, "an object is never left without a value");
  static_assert(alignof(T) <= alignof(std::max_align_t), "the interpreter aligns no further");

  static Ref convert(T value) {
    Ref object = Ref::steal(class_object<T>->tp_alloc(class_object<T>, 0));
    auto* const instance = static_cast<Instance<T>*>(object.get());
    instance->borrows = 0;
    new (&instance->value) T(std::move(value));
    return object;
  }
};

}  // namespace tamsket::python
