#include "support/format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace tamsket {
namespace {

template <std::floating_point T>
std::string shortest_scientific(T value) {
  std::array<char, 64> text{};
  return {text.data(), std::to_chars(text.data(), text.data() + text.size(), value,
                                     std::chars_format::scientific)
                           .ptr};
}

template <std::floating_point T>
std::string float_text(T value) {
  constexpr T kLeastPlain = static_cast<T>(1e-4);
  constexpr T kLeastWithExponent = static_cast<T>(1e16);

  if (std::isnan(value)) return "NaN";
  if (std::signbit(value)) return '-' + float_text(-value);
  if (std::isinf(value)) return "inf";

  std::string digits = shortest_scientific(value);
  const std::size_t mark = digits.find('e');
  const int exponent = std::stoi(digits.substr(mark + 1));
  digits.resize(mark);
  if (value >= kLeastWithExponent || (value < kLeastPlain && value != 0)) {
    return digits + 'e' + std::to_string(exponent);
  }

  // The point is moved by hand: the fixed form of `to_chars` spells large values out exactly,
  // with more digits than it takes to read them back.
  std::erase(digits, '.');
  if (exponent < 0) return "0." + std::string(-exponent - 1, '0') + digits;
  const auto whole_digits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= whole_digits) digits.resize(whole_digits + 1, '0');
  return digits.substr(0, whole_digits) + '.' + digits.substr(whole_digits);
}

}  // namespace

std::string to_text(double value) { return float_text(value); }
std::string to_text(float value) { return float_text(value); }

std::string fill_placeholders(std::string_view pattern, std::initializer_list<std::string> texts) {
  constexpr std::string_view kPlaceholder = "{}";
  std::string result;
  for (const std::string& text : texts) {
    const std::size_t at = pattern.find(kPlaceholder);
    if (at == std::string_view::npos) break;
    result.append(pattern.substr(0, at)).append(text);
    pattern.remove_prefix(at + kPlaceholder.size());
  }
  return result.append(pattern);
}

}  // namespace tamsket
