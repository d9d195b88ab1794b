/// The members of `Array` that have a file of their own. py_array.cpp puts the class together.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "python/array/py_array.h"
#include "python/binding/module.h"

namespace tamsket::python {

using ArrayClass = ClassBuilder<PyArray>;

/// zeros, ones, full, asarray, eye and diag, which `ndutils` offers too.
void define_factories(ArrayClass& cls);
void define_factories(Module& module);

void define_math_methods(ArrayClass& cls);
void define_reductions(ArrayClass& cls);
void define_item_protocol(ArrayClass& cls);
void define_operators(ArrayClass& cls);
void define_comparisons(ArrayClass& cls);
void define_buffer_protocol(ArrayClass& cls);

PyArray construct_array(Dims shape, std::vector<double> data, std::optional<std::string> dtype);
PyArray astype(const PyArray& self, std::string dtype);
PyArray matmul(const PyArray& self, const PyArray& other);
Ref to_numpy(const PyArray& self);

}  // namespace tamsket::python
