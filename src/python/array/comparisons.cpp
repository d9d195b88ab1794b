// < <= == != > >=. Elements are compared in float64 and paired flat, never broadcast. The result
// has the shape and the element type of the left operand, with 1 for true and 0 for false.
#include <concepts>
#include <cstdint>
#include <functional>
#include <variant>

#include "ops/arithmetic.h"
#include "python/array/members.h"
#include "python/array/operand.h"

namespace tamsket::python {
namespace {

/// The right operand of a comparison with elements of type `T`, its values as they were given.
template <Element T>
ArrayData right_operand(const ArrayLike& other) {
  const bool takes_integers = std::integral<T> || (std::same_as<T, double> && other.is_int_array());
  return takes_integers ? other.view_unconverted<std::int64_t>() : other.view_unconverted<double>();
}

template <class Relation>
PyArray compare(const PyArray& self, const ArrayLike& other) {
  return self.visit([&]<class T>(const NdArray<T>& left) -> PyArray {
    constexpr auto holds = [](auto x, auto y) -> T {
      return Relation{}(static_cast<double>(x), static_cast<double>(y)) ? 1 : 0;
    };
    if (const auto number = other.as_number()) return ops::scalar_op_copy(left, *number, holds);
    return std::visit([&](const auto& right) { return ops::pair_flat(left, right, holds); },
                      right_operand<T>(other));
  });
}

auto comparison_for(int operation) {
  switch (operation) {
    case Py_LT: return &compare<std::less<>>;
    case Py_LE: return &compare<std::less_equal<>>;
    case Py_EQ: return &compare<std::equal_to<>>;
    case Py_NE: return &compare<std::not_equal_to<>>;
    case Py_GT: return &compare<std::greater<>>;
    default: return &compare<std::greater_equal<>>;
  }
}

PyObject* compare_slot(PyObject* left, PyObject* right, int operation) {
  return guard([&] {
    const auto operands = Operands::accept(left, right);
    if (!operands) return not_implemented();
    return to_python(comparison_for(operation)(operands->self, operands->other));
  });
}

}  // namespace

void define_comparisons(ArrayClass& cls) { cls.slot(Py_tp_richcompare, &compare_slot); }

}  // namespace tamsket::python
