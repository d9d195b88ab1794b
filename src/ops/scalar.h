/// Arithmetic on two elements, as the machine does it: IEEE 754 for floats, modulo 2^64 for
/// integers. Operands of different types meet in float64.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>

#include "array/element.h"

namespace tamsket::ops {

template <class Operator>
struct Wrapping {
  template <Element A, Element B>
  auto operator()(A a, B b) const {
    if constexpr (!std::same_as<A, B>) {
      return Operator{}(static_cast<double>(a), static_cast<double>(b));
    } else if constexpr (std::integral<A>) {
      return static_cast<A>(
          Operator{}(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b)));
    } else {
      return Operator{}(a, b);
    }
  }
};

using Add = Wrapping<std::plus<>>;
using Subtract = Wrapping<std::minus<>>;
using Multiply = Wrapping<std::multiplies<>>;

/// True division, which integers do not have.
struct Divide {
  template <Element A, Element B>
    requires(std::floating_point<A> || std::floating_point<B>)
  auto operator()(A a, B b) const {
    return Wrapping<std::divides<>>{}(a, b);
  }
};

struct Negate {
  template <Element T>
  T operator()(T a) const {
    if constexpr (std::integral<T>) {
      return Subtract{}(T{0}, a);
    } else {
      return -a;
    }
  }
};

}  // namespace tamsket::ops
