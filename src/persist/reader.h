/// Reading MessagePack from bytes that nobody vouches for. Every failure is a `ValueError`.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "persist/marker.h"
#include "support/error.h"

namespace tamsket::persist {

/// One value, or just the head of an array or a map.
struct Token {
  enum class Kind : std::uint8_t {
    Nil,
    Boolean,
    Unsigned,
    Signed,  ///< Written in a signed form, whatever its sign.
    Float,
    String,
    Bytes,
    Extension,
    Array,
    Map,
  };

  Kind kind;
  /// A boolean, an integer in two's complement, a float64's bits, or the size of an array or a map.
  std::uint64_t number = 0;
  /// The content of a string, a byte string or an extension. It points into the input.
  std::string_view payload = {};
};

/// Fails with "invalid type: (what `found` is), expected (`expected`)".
[[noreturn]] void fail_invalid_type(const Token& found, std::string_view expected);

/// Reads values one after another. The forms that `Writer` produces are inlined.
class Reader {
 public:
  /// `bytes` must outlive the reader and its tokens.
  explicit Reader(std::string_view bytes) : next_(bytes.data()), end_(next_ + bytes.size()) {}

  std::size_t remaining() const { return static_cast<std::size_t>(end_ - next_); }

  Token read_token() {
    const Marker marker = read_marker();
    if (family_of(marker) != Marker::FixArray) return finish_token(marker);
    return {Token::Kind::Array, offset_from(Marker::FixArray, marker)};
  }

  /// Any integer that is not negative. Messages call it a `type_name`.
  std::uint64_t read_unsigned(std::string_view type_name) {
    const Marker marker = read_marker();
    if (marker == Marker::U32) return read_number<std::uint32_t>();
    if (marker == Marker::U16) return read_number<std::uint16_t>();
    if (marker < Marker::FixMap) return offset_from(Marker::FixPos, marker);
    return finish_unsigned(marker, type_name);
  }

  /// Any integer or float, rounded to the nearest `T`.
  template <std::floating_point T>
  T read_float() {
    const Marker marker = read_marker();
    if (marker == kFloatMarker<T>) return std::bit_cast<T>(read_number<FloatBits<T>>());
    return finish_float<T>(marker);
  }

  bool read_bool();
  void read_nil();

  /// Reads the next value only if it is nil, and tells whether it was.
  bool skip_nil() {
    const bool is_nil = next_ != end_ && static_cast<Marker>(*next_) == Marker::Null;
    if (is_nil) ++next_;
    return is_nil;
  }

  /// Reads any one value to its end, and drops it.
  void skip_value();

  /// Bracket the elements of a list or the fields of a record. They nest only a few levels deep,
  /// but count towards the limit that `skip_value` enforces.
  void enter() { ++depth_; }
  void leave() { --depth_; }

  /// Notes that values which were read well contradict each other. The first such fault is kept for
  /// `report_deferred`, since a fault of the encoding further on takes precedence.
  void defer(Error fault);
  void report_deferred() const;

 private:
  [[noreturn]] static void fail_at_end(std::string_view while_reading);

  Marker read_marker() {
    if (next_ == end_) fail_at_end("marker");
    return static_cast<Marker>(*next_++);
  }

  template <std::unsigned_integral T>
  T read_number() {
    if (remaining() < sizeof(T)) fail_at_end("data");
    T bytes = 0;
    std::memcpy(&bytes, next_, sizeof(T));
    next_ += sizeof(T);
    return big_endian(bytes);
  }

  /// A number of 2 ^ `log_size` bytes.
  std::uint64_t read_number(unsigned log_size);
  std::string_view read_payload(std::size_t size);

  /// Each of these reads the rest of a value whose marker has been read.
  Token finish_token(Marker marker);
  Token finish_scalar(Marker marker);
  std::uint64_t finish_unsigned(Marker marker, std::string_view type_name);
  template <std::floating_point T>
  T finish_float(Marker marker);

  const char* next_;
  const char* end_;
  std::size_t depth_ = 0;
  std::optional<Error> deferred_;
};

}  // namespace tamsket::persist
