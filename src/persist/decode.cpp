#include "persist/decode.h"

#include "persist/utf8.h"
#include "support/error.h"

namespace tamsket::persist {
namespace {

using Kind = Token::Kind;

[[noreturn]] void fail_too_long(std::size_t expected) {
  fail(ErrorKind::Value, "array had incorrect length, expected {}", expected);
}

/// The place of the field or variant that `key` names or numbers; past the end if there is none.
template <class Named>
std::size_t find_identifier(const Token& key, std::span<const Named> all, std::string_view what) {
  if (key.kind == Kind::Unsigned) return key.number;
  if (key.kind != Kind::String && key.kind != Kind::Bytes) fail_invalid_type(key, what);
  return std::ranges::find(all, key.payload, &Named::name) - all.begin();
}

void check_field_count(std::size_t count, std::string_view name, std::size_t expected) {
  if (count == expected) return;
  check_length(
      count, expected,
      format_text("struct {} with {} element{}", name, expected, expected == 1 ? "" : "s"));
}

void decode_from_array(Reader& reader, std::size_t count, std::string_view name,
                       std::span<const AnyField> fields) {
  for (const AnyField& field : fields.first(std::min(count, fields.size()))) {
    field.decode_value(reader, field.field);
  }
  check_field_count(count, name, fields.size());
}

void decode_from_map(Reader& reader, std::size_t entries, std::span<const AnyField> fields) {
  std::uint64_t seen = 0;
  const auto was_seen = [&](std::size_t place) { return (seen >> place & 1) != 0; };
  for (std::size_t entry = 0; entry < entries; ++entry) {
    const std::size_t place = find_identifier(reader.read_token(), fields, "field identifier");
    if (place >= fields.size()) {
      reader.skip_value();
      continue;
    }
    check_value(!was_seen(place), "duplicate field `{}`", fields[place].name);
    seen |= std::uint64_t{1} << place;
    fields[place].decode_value(reader, fields[place].field);
  }
  for (std::size_t place = 0; place < fields.size(); ++place) {
    check_value(was_seen(place) || fields[place].is_optional, "missing field `{}`",
                fields[place].name);
  }
}

/// One byte to a field. Surplus bytes are ignored, and no byte can number a variant.
void decode_from_bytes(std::string_view bytes, std::string_view name,
                       std::span<const AnyField> fields) {
  const std::size_t count = std::min(bytes.size(), fields.size());
  const std::string integers = encode_as_integers(bytes.substr(0, count));
  Reader reader(integers);
  for (const AnyField& field : fields.first(count)) {
    if (!field.enumeration.empty()) {
      fail_invalid_type(reader.read_token(), format_text("enum {}", field.enumeration));
    }
    field.decode_value(reader, field.field);
  }
  check_field_count(count, name, fields.size());
}

[[noreturn]] void fail_unknown_variant(const Token& key, std::span<const Variant> variants) {
  if (key.kind == Kind::Unsigned) {
    fail(ErrorKind::Value, "invalid value: integer `{}`, expected variant index 0 <= i < {}",
         key.number, variants.size());
  }
  if (key.kind == Kind::String) check_utf8(key.payload);
  const bool is_pair = variants.size() == 2;
  std::string names = is_pair ? "" : "one of ";
  for (const Variant& variant : variants) {
    if (&variant != variants.data()) names += is_pair ? " or " : ", ";
    names += format_text("`{}`", variant.name);
  }
  fail(ErrorKind::Value, "unknown variant `{}`, expected {}", repair_utf8(key.payload), names);
}

}  // namespace

std::string encode_as_integers(std::string_view bytes) {
  std::string integers;
  for (const char byte : bytes) integers += {static_cast<char>(Marker::U8), byte};
  return integers;
}

void check_length(std::size_t count, std::size_t expected, std::string_view description) {
  check_value(count >= expected, "invalid length {}, expected {}", count, description);
  if (count > expected) fail_too_long(expected);
}

void decode_any_form(Reader& reader, const Token& head, std::string_view name,
                     std::span<const AnyField> fields) {
  if (head.kind == Kind::Array) return decode_from_array(reader, head.number, name, fields);
  if (head.kind == Kind::Map) return decode_from_map(reader, head.number, fields);
  if (head.kind == Kind::Bytes) return decode_from_bytes(head.payload, name, fields);
  fail_invalid_type(head, format_text("struct {}", name));
}

std::size_t decode_variant_number(Reader& reader, std::span<const Variant> variants) {
  Token key = reader.read_token();
  const bool has_content = key.kind == Kind::Map;
  if (has_content) {
    if (key.number != 1) fail_too_long(1);
    key = reader.read_token();
  }
  const std::size_t number = find_identifier(key, variants, "variant identifier");
  if (number >= variants.size()) fail_unknown_variant(key, variants);

  const std::string_view kind = variants[number].kind;
  if (kind != kWithoutContent) {
    check_value(has_content, "invalid type: {}, expected {}", kWithoutContent, kind);
  } else if (has_content) {
    reader.read_nil();
  }
  return number;
}

}  // namespace tamsket::persist
