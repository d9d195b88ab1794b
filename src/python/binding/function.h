/// Turning a plain C++ function into one that the interpreter can call.
///
/// The parameter types choose the conversions (see convert.h). For a bound class, `const T&` holds
/// a shared borrow for the call, `T&` the exclusive one, and `T` is a copy. A call matches its
/// arguments to the parameters, receives `self`, converts the rest in order, and then runs.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "python/binding/convert.h"
#include "python/binding/instance.h"
#include "python/binding/signature.h"

namespace tamsket::python {

/// A parameter for which None, like omission, means the default in the signature.
template <class T>
struct OrDefault {
  T value;

  const T& operator*() const { return value; }
};

namespace detail {

template <class T>
inline constexpr bool kIsOrDefault = false;
template <class T>
inline constexpr bool kIsOrDefault<OrDefault<T>> = true;

/// What holds the argument for a parameter during the call.
template <class Parameter, class Value = std::remove_cvref_t<Parameter>>
using Held = std::conditional_t<std::is_reference_v<Parameter> && BoundClass<Value>,
                                Borrow<std::remove_reference_t<Parameter>>, Value>;

template <class T>
T convert_argument(PyObject* object, const Signature::Parameter& parameter) {
  if constexpr (kIsOrDefault<T>) {
    PyObject* const given = object == Py_None ? parameter.fallback.get() : object;
    return {convert_argument<decltype(T::value)>(given, parameter)};
  } else {
    try {
      return from_python<T>(object);
    } catch (const PythonError&) {
      rethrow_as_argument_error(parameter.name);
    } catch (const Error&) {
      rethrow_as_argument_error(parameter.name);
    }
  }
}

template <class Function>
struct Traits;

template <class Returned, class... Parameter, bool kNoexcept>
struct Traits<Returned (*)(Parameter...) noexcept(kNoexcept)> {
  using Result = Returned;
  using Arguments = std::tuple<Held<Parameter>...>;
  static constexpr std::size_t kArity = sizeof...(Parameter);

  template <std::size_t kIndex>
  using Argument = std::tuple_element_t<kIndex, Arguments>;
};

/// Calls `kFunction` with the arguments that `convert` makes from their types and positions.
template <auto kFunction>
Ref invoke(auto convert) {
  using Function = Traits<decltype(kFunction)>;
  return [&]<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
    // Braces, unlike the parentheses of a call, evaluate from left to right.
    typename Function::Arguments arguments{
        convert(std::type_identity<typename Function::template Argument<kIndex>>{},
                std::integral_constant<std::size_t, kIndex>{})...};
    if constexpr (std::is_void_v<typename Function::Result>) {
      std::apply(kFunction, std::move(arguments));
      return Ref::none();
    } else {
      return to_python(std::apply(kFunction, std::move(arguments)));
    }
  }(std::make_index_sequence<Function::kArity>{});
}

}  // namespace detail

/// Calls `kFunction` with one object for each parameter, as the interpreter's slots pass them.
template <auto kFunction>
Ref call_with_objects(std::same_as<PyObject*> auto... objects) {
  return detail::invoke<kFunction>([&]<class T>(std::type_identity<T>, auto index) {
    return from_python<T>(std::array{objects...}[index]);
  });
}

/// The entry points of `kFunction` under the signature `kText`. `Owner` is its class, or void.
template <class Owner, SignatureText kText, auto kFunction>
class Callable {
  static constexpr std::size_t kReceivers = kText.has_receiver() ? 1 : 0;
  static constexpr std::size_t kParameters = kText.arity() - kReceivers;
  static_assert(kText.arity() == detail::Traits<decltype(kFunction)>::kArity,
                "the signature and the function differ in their number of parameters");

 public:
  /// Never destroyed: it holds Python objects, and would outlive the interpreter.
  static const Signature& signature() {
    static const Signature& parsed = *new Signature(owner_name(), kText.view());
    return parsed;
  }

  static PyMethodDef method_def(int extra_flags = 0) {
    if constexpr (kParameters == 0) {
      return {signature().name(), &without_arguments, METH_NOARGS | extra_flags, signature().doc()};
    } else {
      const auto entry = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&vector_call));
      return {signature().name(), entry, METH_FASTCALL | METH_KEYWORDS | extra_flags,
              signature().doc()};
    }
  }

  static PyObject* construct(PyTypeObject*, PyObject* tuple, PyObject* dict) {
    const auto count = static_cast<std::size_t>(PyTuple_GET_SIZE(tuple));
    return call(nullptr,
                {.positional = {PySequence_Fast_ITEMS(tuple), count}, .keyword_dict = dict});
  }

 private:
  static constexpr std::string_view owner_name() {
    if constexpr (BoundClass<Owner>) return class_name<Owner>();
    return "";
  }

  static PyObject* without_arguments(PyObject* self, PyObject*) { return call(self, {}); }

  static PyObject* vector_call(PyObject* self, PyObject* const* values, Py_ssize_t count,
                               PyObject* names) {
    return call(self,
                {.positional = {values, static_cast<std::size_t>(count)}, .keyword_names = names});
  }

  static PyObject* call(PyObject* self, const CallArguments& arguments) {
    return guard([&] {
      std::array<Ref, kParameters> bound;
      signature().bind(arguments, bound);
      return detail::invoke<kFunction>([&]<class T, class Index>(std::type_identity<T>, Index) {
        if constexpr (Index::value < kReceivers) {
          return from_python<T>(self);
        } else {
          constexpr std::size_t kPosition = Index::value - kReceivers;
          return detail::convert_argument<T>(bound[kPosition].get(), signature()[kPosition]);
        }
      });
    });
  }
};

}  // namespace tamsket::python
