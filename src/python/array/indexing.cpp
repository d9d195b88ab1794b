// The item protocol: len(a), a[key], a[key] = value, del a[key] and value in a.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "array/views.h"
#include "python/array/members.h"
#include "python/binding/numpy.h"

namespace tamsket::python {
namespace {

using Mask = std::vector<std::uint8_t>;

/// The position that `index` names on an axis of `length`; a negative one counts from the end.
std::size_t position_on_axis(std::int64_t index, std::size_t axis, std::size_t length) {
  const std::size_t position = static_cast<std::size_t>(index) + (index < 0 ? length : 0);
  check_value(position < length, "index {} is out of bounds for axis {} with size {}", index, axis,
              length);
  return position;
}

void check_index_count(std::size_t count, std::size_t ndim) {
  check_value(count <= ndim,
              "too many indices for array: array is {}-dimensional, but {} were indexed", ndim,
              count);
}

/// The items of a tuple; any other key is its own single item.
std::span<PyObject* const> key_items(PyObject* const& key) {
  if (!PyTuple_Check(key)) return {&key, 1};
  return {PySequence_Fast_ITEMS(key), static_cast<std::size_t>(PyTuple_GET_SIZE(key))};
}

AxisIndex parse_axis_index(PyObject* item, std::size_t axis, std::size_t length) {
  if (PySlice_Check(item)) {
    Py_ssize_t start = 0;
    Py_ssize_t stop = 0;
    Py_ssize_t step = 0;
    check_status(PySlice_Unpack(item, &start, &stop, &step));
    const Py_ssize_t count =
        PySlice_AdjustIndices(static_cast<Py_ssize_t>(length), &start, &stop, step);
    return AxisIndex::slice(start, step, count);
  }
  const auto index = try_from_python<std::int64_t>(item);
  if (!index) fail(ErrorKind::Value, "unsupported index type for axis {}", axis);
  return AxisIndex::single(position_on_axis(*index, axis, length));
}

/// The key as a mask, if it is a sequence of bools or a NumPy bool array.
std::optional<Mask> read_mask(PyObject* key) {
  if (!is_sequence(key)) return std::nullopt;
  const auto array = PyTuple_Check(key) ? std::nullopt : NumpyArray::from(key);
  if (array && array->holds_bool()) {
    check_type(array->ndim() == 1 || array->is_contiguous(), "The given array is not contiguous");
    return array->read_mask();
  }
  Mask mask;
  const auto append = [&](PyObject* item) {
    if (is_bool(item)) mask.push_back(from_python<bool>(item) ? 1 : 0);
    return is_bool(item);
  };
  if (attempt([&] { return for_each_item(key, append); }).value_or(false)) return mask;
  return std::nullopt;
}

PyArray select_by_mask(const PyArray& self, const Mask& mask) {
  const Shape& shape = self.shape();
  check_value(shape.ndim() > 0, "Cannot apply boolean mask to scalar");
  check_value(mask.size() == shape[0], "Boolean mask length {} doesn't match first dimension {}",
              mask.size(), shape[0]);
  return self.visit([&](const auto& array) { return PyArray(boolean_mask(array, mask)); });
}

PyArray select_by_index_array(const PyArray& self, const PyArray& key) {
  key.check_alive();
  check_value(key.holds<std::int64_t>(), "index arrays must be integer type");
  const Shape& shape = self.shape();
  check_index_count(1, shape.ndim());
  std::vector<std::size_t> rows;
  for (const std::int64_t index : key.as<std::int64_t>().as_contiguous_slice()) {
    rows.push_back(position_on_axis(index, 0, shape[0]));
  }
  return self.visit([&](const auto& array) { return PyArray(take_rows(array, rows)); });
}

Ref select_by_axes(const PyArray& self, std::span<PyObject* const> items) {
  const Shape& shape = self.shape();
  check_index_count(items.size(), shape.ndim());
  std::vector<AxisIndex> axes(shape.ndim());
  for (std::size_t axis = 0; axis < axes.size(); ++axis) {
    axes[axis] = axis < items.size() ? parse_axis_index(items[axis], axis, shape[axis])
                                     : AxisIndex::slice(0, 1, shape[axis]);
  }
  return self.visit([&](const auto& array) {
    if (std::ranges::all_of(axes, &AxisIndex::is_forward_slice)) {
      return to_python(slice_view(array, axes));
    }
    if (std::ranges::any_of(axes, &AxisIndex::keeps_axis)) return to_python(gather(array, axes));
    return to_python(array.storage().data()[Selection::of(array.strides(), axes).first]);
  });
}

Ref get_item(const PyArray& self, const Ref& key) {
  self.check_alive();
  PyObject* const object = key.get();
  if (is_instance<PyArray>(object)) {
    return to_python(select_by_index_array(self, Borrow<const PyArray>(object)));
  }
  if (const auto mask = read_mask(object)) return to_python(select_by_mask(self, *mask));
  return select_by_axes(self, key_items(object));
}

/// The position on each axis that the key of an assignment names.
Dims assigned_positions(const Shape& shape, PyObject* key) {
  if (!PyTuple_Check(key)) {
    const auto index = try_from_python<std::int64_t>(key);
    if (!index) {
      fail(ErrorKind::Value, "indices must be integers or tuples of integers for assignment");
    }
    check_value(
        shape.ndim() == 1,
        "single index assignment only supported for 1D arrays; use tuple indexing for nD arrays");
    return {position_on_axis(*index, 0, shape[0])};
  }
  const std::span<PyObject* const> items = key_items(key);
  check_value(items.size() == shape.ndim(), "cannot set item: expected {} indices, got {}",
              shape.ndim(), items.size());
  Dims positions(items.size());
  for (std::size_t axis = 0; axis < items.size(); ++axis) {
    positions[axis] = position_on_axis(from_python<std::int64_t>(items[axis]), axis, shape[axis]);
  }
  return positions;
}

void set_item(PyArray& self, const Ref& key, const Ref& value) {
  const Dims positions = assigned_positions(self.shape(), key.get());
  self.visit([&]<class T>(NdArray<T>& array) {
    const T element = from_python<T>(value.get());
    if (PyTuple_Check(key.get())) check_value(array.is_owned(), "index out of bounds");
    require(array.is_owned(), "setitem requires owned array");
    *array.get_mut(positions) = element;
  });
}

bool contains(const PyArray& self, PyObject* value) {
  return self.visit([&]<class T>(const NdArray<T>& array) {
    const T wanted = from_python<T>(value);
    const FlatElements<T> elements = array.as_contiguous_slice();
    return std::ranges::find(elements, wanted) != elements.end();
  });
}

PyObject* subscript_slot(PyObject* self, PyObject* key) {
  return guard([&] { return call_with_objects<&get_item>(self, key); });
}

/// With this slot an `Array` counts as a sequence, so it can stand for a list of numbers.
PyObject* sequence_item_slot(PyObject* self, Py_ssize_t index) {
  return guard([&] { return call_with_objects<&get_item>(self, to_python(index).get()); });
}

int assign_subscript_slot(PyObject* self, PyObject* key, PyObject* value) {
  return guard([&] {
    if (value == nullptr) fail(ErrorKind::NotImplemented, "can't delete item");
    call_with_objects<&set_item>(self, key, value);
    return 0;
  });
}

int contains_slot(PyObject* self, PyObject* value) {
  return guard([&] { return contains(Borrow<const PyArray>(self), value) ? 1 : 0; });
}

Py_ssize_t length_slot(PyObject* self) {
  return guard(
      [&] { return static_cast<Py_ssize_t>(Borrow<const PyArray>(self)->shape().size()); });
}

}  // namespace

void define_item_protocol(ArrayClass& cls) {
  cls.slot(Py_mp_length, &length_slot);
  cls.slot(Py_mp_subscript, &subscript_slot);
  cls.slot(Py_mp_ass_subscript, &assign_subscript_slot);
  cls.slot(Py_sq_item, &sequence_item_slot);
  cls.slot(Py_sq_contains, &contains_slot);
}

}  // namespace tamsket::python
