/// How a type describes its saved form. Its writer, its readers and their messages all follow from
/// that one description; docs/file-format.md tells what bytes come of it.
#pragma once

#include <string_view>
#include <tuple>
#include <utility>

namespace tamsket::persist {

/// A named part of a record. `Value` is a reference to what is written or to where it is read, or
/// else a small view that holds such references, such as a nested `Record`.
template <class Value>
struct Field {
  Field(std::string_view name, Value&& value) : name(name), value(std::forward<Value>(value)) {}

  std::string_view name;
  Value value;
};

template <class Value>
Field(std::string_view, Value&&) -> Field<Value>;

/// Fields in their saved order, which is part of the format. Messages call it a "struct `name`".
template <class... Values>
struct Record {
  explicit Record(std::string_view name, Field<Values>... fields) : name(name), fields(fields...) {}

  std::string_view name;
  std::tuple<Field<Values>...> fields;
};

/// Whether a record in map form may leave out a field of this type, which then keeps its value.
template <class Value>
inline constexpr bool kIsOptional = false;

/// The kinds of variant, in the words of the messages.
inline constexpr std::string_view kWithoutContent = "unit variant";
inline constexpr std::string_view kWithOneValue = "newtype variant";
inline constexpr std::string_view kWithFields = "struct variant";

/// One alternative of an enumeration.
struct Variant {
  std::string_view name;
  std::string_view kind = kWithoutContent;
};

/// Specialised for each saved type, in one of two ways.
///
/// A struct has `saved_form(value)`, which gives a `Record` over a const or mutable value, or a
/// reference to the one member that stands for it.
///
/// An `enum` or a `std::variant` has `kName` and `kVariants`, in the order of its alternatives.
template <class T>
struct Schema {};

template <class T>
concept Struct = requires(T& value) { Schema<T>::saved_form(value); };

template <class T>
concept Enumeration = requires { Schema<T>::kVariants; };

}  // namespace tamsket::persist
