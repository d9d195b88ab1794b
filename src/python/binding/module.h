#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "python/binding/class_builder.h"

namespace tamsket::python {

/// A module being filled. Whatever is added becomes an attribute and is listed in `__all__`.
class Module {
 public:
  explicit Module(Ref module) : module_(std::move(module)) {}

  template <BoundClass T>
  void add_class() {
    add(class_name<T>(), Ref::borrow(reinterpret_cast<PyObject*>(ClassBuilder<T>::build_once())));
  }

  /// The `description` follows the signature in the function's documentation.
  template <SignatureText kText, auto kFunction>
  void function(std::string_view description = "") {
    static PyMethodDef definition = Callable<void, kText, kFunction>::method_def();
    static const std::string doc = std::string(definition.ml_doc).append(description);
    definition.ml_doc = doc.c_str();
    add_function(definition);
  }

  /// Adds a new module, filled by `register_module`, here and to `sys.modules`, in both places
  /// under its full name.
  void add_submodule(const char* full_name, void (*register_module)(Module&));

 private:
  void add(std::string_view name, const Ref& value);
  void add_function(PyMethodDef& definition);

  Ref module_;
};

}  // namespace tamsket::python
