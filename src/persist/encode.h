/// `encode(writer, value)` writes any value that has a saved form. Other headers add overloads.
#pragma once

#include <concepts>
#include <cstddef>
#include <ranges>
#include <tuple>
#include <type_traits>
#include <variant>

#include "persist/schema.h"
#include "persist/writer.h"

namespace tamsket::persist {

template <class Number>
  requires std::is_arithmetic_v<Number>
void encode(Writer& writer, Number value) {
  if constexpr (std::same_as<Number, bool>) {
    writer.write_bool(value);
  } else if constexpr (std::floating_point<Number>) {
    writer.write_float(value);
  } else {
    writer.write_unsigned(value);
  }
}

template <std::ranges::sized_range List>
void encode(Writer& writer, const List& list) {
  writer.write_array_header(list.size());
  for (const auto& element : list) encode(writer, element);
}

template <class... Values>
void encode(Writer& writer, const Record<Values...>& record) {
  writer.write_array_header(sizeof...(Values));
  std::apply([&](const auto&... field) { (encode(writer, field.value), ...); }, record.fields);
}

template <Struct T>
void encode(Writer& writer, const T& value) {
  encode(writer, Schema<T>::saved_form(value));
}

template <Enumeration T>
void encode(Writer& writer, const T& value) {
  if constexpr (std::is_enum_v<T>) {
    writer.write_name(Schema<T>::kVariants[static_cast<std::size_t>(value)].name);
  } else {
    const auto encode_variant = [&]<class Content>(const Content& content) {
      if constexpr (!std::is_empty_v<Content>) writer.write_single_entry_header();
      writer.write_name(Schema<T>::kVariants[value.index()].name);
      if constexpr (!std::is_empty_v<Content>) encode(writer, content);
    };
    std::visit(encode_variant, value);
  }
}

}  // namespace tamsket::persist
