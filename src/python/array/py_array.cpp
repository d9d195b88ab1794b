#include "python/array/py_array.h"

#include <cstddef>
#include <functional>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "array/views.h"
#include "linalg/basic.h"
#include "python/array/iterator.h"
#include "python/array/members.h"
#include "python/binding/numpy.h"

namespace tamsket::python {
namespace {

Dims get_shape(const PyArray& self) { return self.shape().dims(); }
std::size_t get_ndim(const PyArray& self) { return self.shape().ndim(); }
bool get_alive(const PyArray& self) { return self.alive(); }

std::string_view get_dtype(const PyArray& self) {
  return self.visit([]<class T>(const NdArray<T>&) { return kDtypeName<T>; });
}

std::string repr(const PyArray& self) {
  return self.visit([]<class T>(const NdArray<T>& array) {
    return format_text("Array(dtype={}, shape={}, data={})", kDtypeName<T>, array.dims(),
                       array.as_contiguous_slice());
  });
}

Ref iterate(const PyArray& self) {
  return self.visit([]<class T>(const NdArray<T>& array) {
    using Yielded = std::conditional_t<std::integral<T>, T, double>;
    return to_python(ElementIterator<Yielded>{array.template astype<Yielded>()});
  });
}

/// Groups the elements into lists from the last axis to the first. An array can have more axes
/// than recursion has stack.
Ref tolist(const PyArray& self) {
  std::vector<Ref> items;
  items.reserve(self.shape().size());
  self.visit([&](const auto& array) {
    for (const auto element : array.as_contiguous_slice()) items.push_back(to_python(element));
  });

  const Dims& dims = self.shape().dims();
  Dims list_counts(dims.size());
  std::exclusive_scan(dims.begin(), dims.end(), list_counts.begin(), std::size_t{1},
                      std::multiplies{});
  for (std::size_t axis = dims.size(); axis-- > 0;) {
    std::vector<Ref> lists(list_counts[axis]);
    for (std::size_t i = 0; i < lists.size(); ++i) {
      lists[i] = make_list(std::span(items).subspan(i * dims[axis], dims[axis]));
    }
    items = std::move(lists);
  }
  return std::move(items.front());
}

Ref to_numpy_as(const PyArray& self, const Ref& dtype) {
  Ref array = to_numpy(self);
  return dtype.is_none() ? array : Ref::import("numpy").attr("asarray")(array, dtype);
}

Ref get(const PyArray& self, const Dims& indices) {
  return self.visit([&](const auto& array) {
    const auto* const element = array.get(indices);
    if (element == nullptr) fail(ErrorKind::Value, "Index out of bounds");
    return to_python(*element);
  });
}

Ref item(const PyArray& self) {
  check_value(self.shape().size() == 1,
              "item() can only be called on arrays with exactly one element, got {} elements",
              self.shape().size());
  return self.visit(
      [](const auto& array) { return to_python(array.as_contiguous_slice().front()); });
}

PyArray take(const PyArray& self, const std::vector<std::size_t>& indices) {
  return self.visit([&](const auto& array) { return PyArray(tamsket::take(array, indices)); });
}

PyArray reshape(const PyArray& self, Dims dims) {
  return self.visit(
      [&](const auto& array) { return PyArray(tamsket::reshape(array, Shape(std::move(dims)))); });
}

PyArray ravel(const PyArray& self) { return reshape(self, {self.shape().size()}); }

PyArray transpose(const PyArray& self) {
  return self.visit([](const auto& array) { return PyArray(linalg::transpose(array)); });
}

PyArray diagonal(const PyArray& self, std::optional<std::int64_t> k) {
  return self.visit_floats("diagonal", [&](const auto& array) {
    return PyArray(linalg::diagonal(array, k.value_or(0)));
  });
}

}  // namespace

Ref to_numpy(const PyArray& self) {
  return self.visit([](const auto& array) { return NumpyArray::adopt(array.to_contiguous()); });
}

void PyArray::define(ArrayClass& cls) {
  cls.constructor<"Array(shape, data, dtype=None)", &construct_array>();
  define_factories(cls);
  cls.method<"diagonal($self, k=None)", &diagonal>();
  cls.property<&get_shape>("shape");
  cls.property<&get_ndim>("ndim");
  cls.property<&get_dtype>("dtype");
  cls.property<&get_alive>("alive");
  cls.method<"get($self, indices)", &get>();
  cls.method<"tolist($self)", &tolist>();
  define_math_methods(cls);
  define_reductions(cls);
  cls.method<"matmul($self, other)", &matmul>();
  cls.method<"dot($self, other)", &matmul>();
  cls.method<"transpose($self)", &transpose>();
  cls.method<"t($self)", &transpose>();
  cls.method<"ravel($self)", &ravel>();
  cls.method<"take($self, indices)", &python::take>();
  cls.method<"reshape($self, shape)", &reshape>();
  cls.method<"item($self)", &item>();
  cls.method<"to_numpy($self)", &to_numpy>();
  cls.method<"astype($self, dtype)", &astype>();
  cls.method<"__array__($self, dtype=None)", &to_numpy_as>();

  cls.unary_slot<&repr>(Py_tp_repr);
  cls.unary_slot<&iterate>(Py_tp_iter);
  define_item_protocol(cls);
  define_operators(cls);
  define_comparisons(cls);
  define_buffer_protocol(cls);
}

}  // namespace tamsket::python
