/// The text of messages and reprs: "{}" placeholders, filled in order.
#pragma once

#include <concepts>
#include <initializer_list>
#include <ranges>
#include <string>
#include <string_view>

namespace tamsket {

/// The shortest decimal that reads back to `value`: 1.0, -0.0, 1e16, 1.5e-7, NaN, -inf.
std::string to_text(double value);
std::string to_text(float value);

inline std::string to_text(std::string_view text) { return std::string(text); }

std::string to_text(std::integral auto value) { return std::to_string(value); }

/// A bracketed list: [2, 3].
template <std::ranges::range Items>
  requires(!std::convertible_to<const Items&, std::string_view>)
std::string to_text(const Items& items) {
  std::string text = "[";
  for (const auto& item : items) {
    if (text.size() > 1) text += ", ";
    text += to_text(item);
  }
  return text += ']';
}

std::string fill_placeholders(std::string_view pattern, std::initializer_list<std::string> texts);

/// `pattern` with each "{}" replaced by `to_text` of the next argument.
std::string format_text(std::string_view pattern, const auto&... args) {
  return fill_placeholders(pattern, {to_text(args)...});
}

}  // namespace tamsket
