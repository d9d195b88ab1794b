/// Declaring a Python class. Each member is a plain C++ function and one line:
///
///     void PyGenerator::define(ClassBuilder<PyGenerator>& cls) {
///       cls.constructor<"Generator()", &from_clock>();
///       cls.function<"from_seed(seed)", &from_seed>();
///       cls.method<"uniform($self, low, high, shape)", &uniform>();
///     }
///
/// Classes derive from `object`, are final and immutable, and have no instance dictionary. One
/// without a constructor cannot be instantiated from Python.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "python/binding/function.h"

namespace tamsket::python {

/// The part of a class's declaration that does not depend on its C++ type.
class ClassTables {
 public:
  /// Fills a slot with a function that has the interpreter's own signature for it.
  template <class Function>
  void slot(int id, Function* function) {
    slots_.push_back({id, reinterpret_cast<void*>(function)});
  }

  /// Fills a slot that takes the object alone, such as `Py_tp_repr`, with a plain function.
  template <auto kFunction>
  void unary_slot(int id) {
    slot(
        id,
        +[](PyObject* self) { return guard([&] { return call_with_objects<kFunction>(self); }); });
  }

  void doc(const char* text) { slots_.push_back({Py_tp_doc, const_cast<char*>(text)}); }

  /// A read-only attribute.
  template <auto kGetter>
  void property(const char* name) {
    properties_.push_back({name, &get<kGetter>, nullptr, nullptr, nullptr});
  }

  template <auto kGetter, auto kSetter>
  void property(const char* name) {
    properties_.push_back({name, &get<kGetter>, &set<kSetter>, nullptr, nullptr});
  }

 protected:
  /// The class object points into these tables for as long as it lives.
  PyTypeObject* create(const char* full_name, std::size_t instance_size);

  std::vector<PyMethodDef> methods_;

 private:
  template <auto kGetter>
  static PyObject* get(PyObject* self, void*) {
    return guard([&] { return call_with_objects<kGetter>(self); });
  }

  /// Converts the value before it borrows the object, so that the conversion may still read it.
  template <auto kSetter>
  static int set(PyObject* self, PyObject* value, void*) {
    return guard([&] {
      using Setter = detail::Traits<decltype(kSetter)>;
      if (value == nullptr) fail(ErrorKind::Attribute, "can't delete attribute");
      auto converted = detail::convert_argument<typename Setter::template Argument<1>>(
          value, {.name = "value", .fallback = {}});
      kSetter(from_python<typename Setter::template Argument<0>>(self), std::move(converted));
      return 0;
    });
  }

  std::vector<PyGetSetDef> properties_;
  std::vector<PyType_Slot> slots_;
};

template <class T>
class ClassBuilder : public ClassTables {
 public:
  /// `kFunction` returns the new object's `T`.
  template <SignatureText kText, auto kFunction>
  void constructor() {
    using Constructor = Callable<T, kText, kFunction>;
    slot(Py_tp_new, &Constructor::construct);
    doc(Constructor::signature().doc());
  }

  template <SignatureText kText, auto kFunction>
    requires(kText.has_receiver())
  void method() {
    methods_.push_back(Callable<T, kText, kFunction>::method_def());
  }

  /// A static method.
  template <SignatureText kText, auto kFunction>
    requires(!kText.has_receiver())
  void function() {
    methods_.push_back(Callable<T, kText, kFunction>::method_def(METH_STATIC));
  }

  /// Makes the class object from `T::define`, the first time that it is asked for.
  static PyTypeObject* build_once() {
    static ClassBuilder* builder = nullptr;  // Like the class object, never destroyed.
    if (class_object<T> == nullptr) {
      builder = new ClassBuilder;
      builder->slot(Py_tp_dealloc, &Instance<T>::deallocate);
      T::define(*builder);
      class_object<T> = builder->create(T::kPythonName, sizeof(Instance<T>));
    }
    return class_object<T>;
  }
};

}  // namespace tamsket::python
