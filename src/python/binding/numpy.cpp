#include "python/binding/numpy.h"

#define NPY_NO_DEPRECATED_API NPY_1_25_API_VERSION
#define NPY_TARGET_VERSION NPY_1_25_API_VERSION
#include <numpy/arrayobject.h>

#include <concepts>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include "array/strided_iter.h"
#include "python/binding/owner.h"
#include "support/memory.h"

namespace tamsket::python {
namespace {

template <Element T>
constexpr int kTypeNumber = std::same_as<T, double>  ? NPY_FLOAT64
                            : std::same_as<T, float> ? NPY_FLOAT32
                                                     : NPY_INT64;

void load_interface() {
  static bool loaded = false;
  if (!loaded) loaded = _import_array() == 0;
  if (!loaded) {
    PyErr_Clear();
    fail(ErrorKind::Internal, "Failed to access NumPy array API capsule");
  }
}

PyArrayObject* as_array(const Ref& object) {
  return reinterpret_cast<PyArrayObject*>(object.get());
}

Dims per_axis(const PyArrayObject* array, const npy_intp* values) {
  return {values, values + PyArray_NDIM(array)};
}

}  // namespace

std::optional<NumpyArray> NumpyArray::from(PyObject* object) {
  load_interface();
  if (!PyArray_Check(object)) return std::nullopt;
  return NumpyArray(Ref::borrow(object));
}

template <Element T>
Ref NumpyArray::adopt(NdArray<T> array) {
  load_interface();
  const std::vector<npy_intp> dims(array.dims().begin(), array.dims().end());
  T* const data = array.as_mutable_slice().data();
  Ref owner = make_capsule(std::make_unique<NdArray<T>>(std::move(array)));
  Ref result = Ref::steal_or_empty(
      PyArray_SimpleNewFromData(static_cast<int>(dims.size()), dims.data(), kTypeNumber<T>, data));
  if (!result) {
    if (PyErr_ExceptionMatches(PyExc_ValueError) == 0) throw PythonError{};
    PyErr_Clear();
    fail(ErrorKind::Internal, "NumPy cannot hold an array of shape {}", dims);
  }
  // An empty vector has no address, and NumPy has then allocated for itself.
  if (data != nullptr) check_status(PyArray_SetBaseObject(as_array(result), owner.release()));
  return result;
}

std::size_t NumpyArray::ndim() const { return PyArray_NDIM(as_array(object_)); }

bool NumpyArray::is_contiguous() const { return PyArray_ISONESEGMENT(as_array(object_)); }

template <Element T>
bool NumpyArray::holds() const {
  PyArrayObject* const array = as_array(object_);
  // Of the types that match in kind and size, long and long long differ only in their number.
  const bool same_kind = std::integral<T> ? PyArray_ISSIGNED(array) : PyArray_ISFLOAT(array);
  return same_kind && PyArray_ITEMSIZE(array) == sizeof(T) && PyArray_ISNOTSWAPPED(array);
}

bool NumpyArray::holds_bool() const { return PyArray_ISBOOL(as_array(object_)); }

template <Element T>
NdArray<T> NumpyArray::read() const {
  PyArrayObject* const array = as_array(object_);
  Shape shape(per_axis(array, PyArray_DIMS(array)));
  const char* const bytes = PyArray_BYTES(array);
  // NumPy calls an empty array aligned wherever it lies.
  if (PyArray_IS_C_CONTIGUOUS(array) && is_aligned<T>(bytes)) {
    Storage<T> shared(StorageKind::External, reinterpret_cast<const T*>(bytes), shape.size(),
                      keep_alive(object_));
    return {std::move(shape), std::move(shared)};
  }
  auto copy = NdArray<T>::uninitialized(shape);
  gather_strided(shape, per_axis(array, PyArray_STRIDES(array)), copy.as_mutable_slice(),
                 [bytes](std::ptrdiff_t offset) {
                   T value;
                   std::memcpy(&value, bytes + offset, sizeof(T));
                   return value;
                 });
  return copy;
}

std::vector<std::uint8_t> NumpyArray::read_mask() const {
  PyArrayObject* const array = as_array(object_);
  const npy_intp stride = ndim() == 1 ? PyArray_STRIDE(array, 0) : 1;
  std::vector<std::uint8_t> mask(PyArray_SIZE(array));
  for (npy_intp i = 0; i < std::ssize(mask); ++i) mask[i] = PyArray_BYTES(array)[i * stride];
  return mask;
}

template Ref NumpyArray::adopt(NdArray<double>);
template Ref NumpyArray::adopt(NdArray<float>);
template Ref NumpyArray::adopt(NdArray<std::int64_t>);
template bool NumpyArray::holds<double>() const;
template bool NumpyArray::holds<float>() const;
template bool NumpyArray::holds<std::int64_t>() const;
template NdArray<double> NumpyArray::read() const;
template NdArray<float> NumpyArray::read() const;
template NdArray<std::int64_t> NumpyArray::read() const;

}  // namespace tamsket::python
