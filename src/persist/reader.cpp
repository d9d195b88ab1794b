#include "persist/reader.h"

#include <string>
#include <utility>
#include <vector>

#include "persist/utf8.h"

namespace tamsket::persist {
namespace {

using Kind = Token::Kind;

/// The most arrays, maps and extensions that may be open at once.
constexpr std::size_t kMaxDepth = 1023;

[[noreturn]] void fail_wrong_marker(Marker marker) {
  fail(ErrorKind::Value, "wrong msgpack marker {}", marker_name(marker));
}

bool is_among(Marker marker, Marker first, Marker last) {
  return first <= marker && marker <= last;
}

std::int64_t as_signed(const Token& token) { return static_cast<std::int64_t>(token.number); }
double as_double(const Token& token) { return std::bit_cast<double>(token.number); }

Token float_token(double value) { return {Kind::Float, std::bit_cast<std::uint64_t>(value)}; }

/// The signed integer whose 2 ^ `log_size` bytes are `bits`.
Token signed_token(std::uint64_t bits, unsigned log_size) {
  const std::uint64_t sign = std::uint64_t{1} << ((8U << log_size) - 1);
  return {Kind::Signed, (bits ^ sign) - sign};
}

std::string describe(const Token& token) {
  switch (token.kind) {
    case Kind::Nil: return "unit value";
    case Kind::Boolean: return format_text("boolean `{}`", token.number != 0 ? "true" : "false");
    case Kind::Unsigned: return format_text("integer `{}`", token.number);
    case Kind::Signed: return format_text("integer `{}`", as_signed(token));
    case Kind::Float: return format_text("floating point `{}`", as_double(token));
    case Kind::String: check_utf8(token.payload); return "string " + quote(token.payload);
    case Kind::Extension: return "newtype struct";
    case Kind::Map: return "map";
    case Kind::Bytes:
    case Kind::Array: break;
  }
  return "sequence";
}

}  // namespace

void fail_invalid_type(const Token& found, std::string_view expected) {
  fail(ErrorKind::Value, "invalid type: {}, expected {}", describe(found), expected);
}

void Reader::fail_at_end(std::string_view while_reading) {
  fail(ErrorKind::Value, "IO error while reading {}: failed to fill whole buffer", while_reading);
}

bool Reader::read_bool() {
  const Token token = finish_scalar(read_marker());
  if (token.kind != Kind::Boolean) fail_invalid_type(token, "a boolean");
  return token.number != 0;
}

void Reader::read_nil() {
  if (const Marker marker = read_marker(); marker != Marker::Null) fail_wrong_marker(marker);
}

void Reader::skip_value() {
  // How many values are still to come at each level that is open.
  std::vector<std::uint64_t> pending{1};
  while (!pending.empty()) {
    --pending.back();
    const Token token = read_token();
    if (token.kind == Kind::Array || token.kind == Kind::Map || token.kind == Kind::Extension) {
      check_value(depth_ + pending.size() <= kMaxDepth, "depth limit exceeded");
      pending.push_back(token.kind == Kind::Map ? 2 * token.number : token.number);
    }
    while (!pending.empty() && pending.back() == 0) pending.pop_back();
  }
}

void Reader::defer(Error fault) {
  if (!deferred_) deferred_ = std::move(fault);
}

void Reader::report_deferred() const {
  if (deferred_) throw *deferred_;
}

std::uint64_t Reader::read_number(unsigned log_size) {
  if (log_size == 0) return read_number<std::uint8_t>();
  if (log_size == 1) return read_number<std::uint16_t>();
  return log_size == 2 ? read_number<std::uint32_t>() : read_number<std::uint64_t>();
}

std::string_view Reader::read_payload(std::size_t size) {
  check_value(size <= remaining(), "IO error while reading data: unexpected end of file");
  const std::string_view payload(next_, size);
  next_ += size;
  return payload;
}

Token Reader::finish_token(Marker marker) {
  using enum Marker;
  // Within a family of markers, each one's length field is twice as wide as the one before.
  const auto length = [&](Marker first, unsigned first_log_size = 0) {
    return read_number(first_log_size + offset_from(first, marker));
  };
  // An extension's content starts with a byte for its type.
  const auto extension = [&](std::size_t size) {
    return Token{Kind::Extension, 0, read_payload(1 + size)};
  };
  const Marker family = family_of(marker);
  if (family == FixMap) return {Kind::Map, offset_from(FixMap, marker)};
  if (family == FixStr) return {Kind::String, 0, read_payload(offset_from(FixStr, marker))};
  if (is_among(marker, Array16, Array32)) return {Kind::Array, length(Array16, 1)};
  if (is_among(marker, Map16, Map32)) return {Kind::Map, length(Map16, 1)};
  if (is_among(marker, Str8, Str32)) return {Kind::String, 0, read_payload(length(Str8))};
  if (is_among(marker, Bin8, Bin32)) return {Kind::Bytes, 0, read_payload(length(Bin8))};
  if (is_among(marker, Ext8, Ext32)) return extension(length(Ext8));
  if (is_among(marker, FixExt1, FixExt16)) return extension(1U << offset_from(FixExt1, marker));
  return finish_scalar(marker);
}

Token Reader::finish_scalar(Marker marker) {
  using enum Marker;
  if (marker == Null) return {Kind::Nil};
  if (marker == False || marker == True) return {Kind::Boolean, offset_from(False, marker)};
  if (marker == F32) return float_token(std::bit_cast<float>(read_number<std::uint32_t>()));
  if (marker == F64) return {Kind::Float, read_number<std::uint64_t>()};
  if (marker < FixMap) return {Kind::Unsigned, offset_from(FixPos, marker)};
  if (marker >= FixNeg) return signed_token(static_cast<std::uint8_t>(marker), 0);
  if (is_among(marker, U8, U64)) return {Kind::Unsigned, read_number(offset_from(U8, marker))};
  if (!is_among(marker, I8, I64)) fail_wrong_marker(marker);
  const unsigned log_size = offset_from(I8, marker);
  return signed_token(read_number(log_size), log_size);
}

std::uint64_t Reader::finish_unsigned(Marker marker, std::string_view type_name) {
  const Token token = finish_scalar(marker);
  if (token.kind != Kind::Unsigned && token.kind != Kind::Signed) {
    fail_invalid_type(token, type_name);
  }
  if (token.kind == Kind::Signed && as_signed(token) < 0) {
    fail(ErrorKind::Value, "invalid value: {}, expected {}", describe(token), type_name);
  }
  return token.number;
}

template <std::floating_point T>
T Reader::finish_float(Marker marker) {
  const Token token = finish_scalar(marker);
  if (token.kind == Kind::Float) return static_cast<T>(as_double(token));
  if (token.kind == Kind::Unsigned) return static_cast<T>(token.number);
  if (token.kind == Kind::Signed) return static_cast<T>(as_signed(token));
  fail_invalid_type(token, std::same_as<T, float> ? "f32" : "f64");
}

template double Reader::finish_float<double>(Marker);
template float Reader::finish_float<float>(Marker);

}  // namespace tamsket::persist
