#include "persist/utf8.h"

#include <array>
#include <charconv>
#include <cstddef>

#include "support/error.h"

namespace tamsket::persist {
namespace {

/// How much of one character some bytes begin with. It is valid if `length` is `needed`.
struct Sequence {
  std::size_t length;
  std::size_t needed;  ///< 0 if no character begins with the first byte.
};

/// The table of well-formed byte sequences in the Unicode standard.
Sequence first_sequence(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {1, 1};
  if (lead < 0xc2 || lead > 0xf4) return {1, 0};
  Sequence sequence{1, lead < 0xe0 ? 2U : lead < 0xf0 ? 3U : 4U};
  // The second byte rules out overlong forms, surrogates and what lies beyond U+10FFFF.
  unsigned low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
  unsigned high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
  for (; sequence.length < sequence.needed && sequence.length < bytes.size(); ++sequence.length) {
    const auto next = static_cast<unsigned char>(bytes[sequence.length]);
    if (next < low || next > high) break;
    low = 0x80;
    high = 0xbf;
  }
  return sequence;
}

std::string escape(char letter) {
  using namespace std::string_view_literals;
  constexpr std::string_view kSpecial = "\"\\\n\r\t\0"sv;
  constexpr std::string_view kEscapes = "\"\\nrt0";
  constexpr char kDelete = 0x7f;
  if (const std::size_t at = kSpecial.find(letter); at != std::string_view::npos) {
    return {'\\', kEscapes[at]};
  }
  if (static_cast<unsigned char>(letter) >= ' ' && letter != kDelete) return {letter};
  std::array<char, 2> digits{};
  char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), letter, 16).ptr;
  return "\\u{" + std::string(digits.data(), end) + '}';
}

}  // namespace

void check_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto [length, needed] = first_sequence(bytes.substr(at));
    if (length != needed) {
      const bool cut_short = needed != 0 && at + length == bytes.size();
      fail(ErrorKind::Value, "string found to be invalid utf8: {} from index {}",
           cut_short ? "incomplete utf-8 byte sequence"
                     : format_text("invalid utf-8 sequence of {} bytes", length),
           at);
    }
    at += length;
  }
}

std::string repair_utf8(std::string_view bytes) {
  constexpr std::string_view kReplacement = "\xef\xbf\xbd";
  std::string text;
  while (!bytes.empty()) {
    const auto [length, needed] = first_sequence(bytes);
    text += length == needed ? bytes.substr(0, length) : kReplacement;
    bytes.remove_prefix(length);
  }
  return text;
}

std::string quote(std::string_view text) {
  std::string quoted = "\"";
  for (const char letter : text) quoted += escape(letter);
  return quoted += '"';
}

}  // namespace tamsket::persist
