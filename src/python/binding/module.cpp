#include "python/binding/module.h"

namespace tamsket::python {

void Module::add_submodule(const char* full_name, void (*register_module)(Module&)) {
  const Ref modules = Ref::import("sys").attr("modules");
  Module submodule(Ref::steal(PyModule_New(full_name)));
  register_module(submodule);
  add(full_name, submodule.module_);
  check_status(PyMapping_SetItemString(modules.get(), full_name, submodule.module_.get()));
}

void Module::add(std::string_view name, const Ref& value) {
  if (PyObject_HasAttrString(module_.get(), "__all__") == 0) {
    check_status(PyObject_SetAttrString(module_.get(), "__all__", make_list({}).get()));
  }
  const Ref all = module_.attr("__all__");
  if (!PyList_Check(all.get())) fail_cast(all.get(), "list");
  const Ref key = to_python(name);
  check_status(PyList_Append(all.get(), key.get()));
  check_status(PyObject_SetAttr(module_.get(), key.get(), value.get()));
}

void Module::add_function(PyMethodDef& definition) {
  const Ref module_name = module_.attr("__name__");
  add(definition.ml_name,
      Ref::steal(PyCFunction_NewEx(&definition, module_.get(), module_name.get())));
}

}  // namespace tamsket::python
