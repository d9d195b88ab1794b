// + - * / ** @ and unary minus.
//
// The result's element type follows the array's and the kind of the other operand, not a promotion
// table. An int64 array stays int64 under + - * with an int or an int64 `Array`. A float32 array
// stays float32 with another float32 array, with a number on its left, and under **. All else gives
// float64. Two float32 arrays, and the operands of **, are paired flat; all else broadcasts.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "linalg/basic.h"
#include "ops/arithmetic.h"
#include "ops/scalar.h"
#include "python/array/members.h"
#include "python/array/operand.h"

namespace tamsket::python {
namespace {

/// The precision in which elements of type `T` meet a number on their left, or an exponent.
template <class T>
using FloatFor = std::conditional_t<std::same_as<T, float>, float, double>;

template <class Op, class T>
concept StaysInteger = std::integral<T> && std::invocable<Op, T, T>;

template <class Op>
struct Arithmetic {
  template <Element T>
  static PyArray forward(const NdArray<T>& a, const ArrayLike& other) {
    if constexpr (StaysInteger<Op, T>) {
      if (other.as_int() || other.is_int_array()) {
        return ops::binary_op_copy(a, other.view<T>(), Op{});
      }
    } else if constexpr (std::same_as<T, float>) {
      if (other.is_f32()) return ops::pair_flat(a, other.view<T>(), Op{});
    }
    if (const auto number = other.as_number()) return ops::scalar_op_copy(a, *number, Op{});
    return ops::binary_op_copy(a, other.view(), Op{});
  }

  template <Element T>
  static PyArray reflected(PyObject* number, const NdArray<T>& a) {
    if constexpr (StaysInteger<Op, T>) {
      if (const auto x = try_from_python<T>(number)) return ops::scalar_op_copy(*x, a, Op{});
    }
    return ops::scalar_op_copy(from_python<FloatFor<T>>(number), a, Op{});
  }
};

struct Power {
  /// The power in the precision `T`, whatever the types of the operands.
  template <class T>
  static constexpr auto kRaise = [](auto base, auto exponent) {
    return std::pow(static_cast<T>(base), static_cast<T>(exponent));
  };

  template <Element T>
  static PyArray forward(const NdArray<T>& a, const ArrayLike& exponent) {
    constexpr auto raise = kRaise<FloatFor<T>>;
    if (const auto x = exponent.as_int()) return ops::scalar_op_copy(a, *x, raise);
    if (const auto x = exponent.as_number()) return ops::scalar_op_copy(a, *x, raise);
    if (!std::same_as<T, float> && exponent.is_int_array()) {
      return ops::pair_flat(a, exponent.view<std::int64_t>(), raise);
    }
    return ops::pair_flat(a, exponent.view(), raise);
  }

  template <Element T>
  static PyArray reflected(PyObject* number, const NdArray<T>& a) {
    const auto as_float = try_from_python<double>(number);
    const double base =
        as_float ? *as_float : static_cast<double>(from_python<std::int64_t>(number));
    return ops::scalar_op_copy(base, a, kRaise<FloatFor<T>>);
  }
};

/// The modulo of pow(a, b, m) has to be an integer, but is not used.
bool accepts_modulo(PyObject* modulo) {
  return try_from_python<std::optional<std::int64_t>>(modulo).has_value();
}

/// The interpreter calls one slot whichever side the `Array` is on. On the right of an operator, an
/// `Array` takes only a number, and raises for anything else.
template <class Operator>
PyObject* ternary_slot(PyObject* left, PyObject* right, PyObject* modulo) {
  return guard([&] {
    if (const auto operands = Operands::accept(left, right); operands && accepts_modulo(modulo)) {
      return to_python(operands->self->visit(
          [&](const auto& a) { return Operator::forward(a, operands->other); }));
    }
    if (!Borrow<const PyArray>::is_available(right)) return not_implemented();
    const Borrow<const PyArray> self(right);
    if (!accepts_modulo(modulo)) return not_implemented();
    return to_python(self->visit([&](const auto& a) { return Operator::reflected(left, a); }));
  });
}

template <class Op>
PyObject* arithmetic_slot(PyObject* left, PyObject* right) {
  return ternary_slot<Arithmetic<Op>>(left, right, Py_None);
}

PyObject* matmul_slot(PyObject* left, PyObject* right) {
  return guard([&] {
    const bool accepted =
        Borrow<const PyArray>::is_available(left) && Borrow<const PyArray>::is_available(right);
    return accepted ? call_with_objects<&matmul>(left, right) : not_implemented();
  });
}

PyArray negate(const PyArray& self) {
  return self.visit([](const auto& a) { return PyArray(a.map(ops::Negate{})); });
}

}  // namespace

PyArray matmul(const PyArray& self, const PyArray& other) {
  self.check_alive();
  other.check_alive();
  if (self.holds<float>() && other.holds<float>()) {
    return linalg::matmul(self.as<float>(), other.as<float>());
  }
  return linalg::matmul(self.as<double>(), other.as<double>());
}

void define_operators(ArrayClass& cls) {
  cls.unary_slot<&negate>(Py_nb_negative);
  cls.slot(Py_nb_add, &arithmetic_slot<ops::Add>);
  cls.slot(Py_nb_subtract, &arithmetic_slot<ops::Subtract>);
  cls.slot(Py_nb_multiply, &arithmetic_slot<ops::Multiply>);
  cls.slot(Py_nb_true_divide, &arithmetic_slot<ops::Divide>);
  cls.slot(Py_nb_power, &ternary_slot<Power>);
  cls.slot(Py_nb_matrix_multiply, &matmul_slot);
}

}  // namespace tamsket::python
