#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "persist/marker.h"
#include "support/error.h"

namespace tamsket::persist {

/// Writes MessagePack values, each in its shortest form, except that a float keeps its width.
///
/// A state is written twice: first to nowhere, which only counts the bytes, and then straight into
/// memory of that size. That costs less than growing a buffer and copying it to its destination.
class Writer {
 public:
  /// `out` must have room for all that is written. If it is null, the bytes are only counted.
  explicit Writer(char* out) : out_(out) {}

  std::size_t size() const { return size_; }

  void write_nil() { put(Marker::Null); }
  void write_bool(bool value) { put(value ? Marker::True : Marker::False); }

  void write_unsigned(std::uint64_t value) {
    if (value < offset_from(Marker::FixPos, Marker::FixMap)) return put(Marker::FixPos + value);
    if (fits<std::uint8_t>(value)) return put<std::uint8_t>(Marker::U8, value);
    if (fits<std::uint16_t>(value)) return put<std::uint16_t>(Marker::U16, value);
    if (fits<std::uint32_t>(value)) return put<std::uint32_t>(Marker::U32, value);
    put<std::uint64_t>(Marker::U64, value);
  }

  template <std::floating_point T>
  void write_float(T value) {
    put<FloatBits<T>>(kFloatMarker<T>, std::bit_cast<FloatBits<T>>(value));
  }

  /// The only strings in a state are the names of variants, all shorter than 32 bytes.
  void write_name(std::string_view name) {
    put(Marker::FixStr + name.size());
    append(name.data(), name.size());
  }

  /// Opens an array, whose `count` elements are written next.
  void write_array_header(std::size_t count) {
    if (count < offset_from(Marker::FixArray, Marker::FixStr)) return put(Marker::FixArray + count);
    if (fits<std::uint16_t>(count)) return put<std::uint16_t>(Marker::Array16, count);
    check_value(fits<std::uint32_t>(count), "a list of {} elements is too long to be saved", count);
    put<std::uint32_t>(Marker::Array32, count);
  }

  /// Opens a map of one entry, whose key and value are written next.
  void write_single_entry_header() { put(Marker::FixMap + 1); }

 private:
  template <class Narrow>
  static bool fits(std::uint64_t value) {
    return value <= std::numeric_limits<Narrow>::max();
  }

  void append(const void* bytes, std::size_t count) {
    const std::size_t at = size_;
    if (out_ != nullptr) std::memcpy(out_ + at, bytes, count);
    size_ = at + count;
  }

  void put(Marker marker) { append(&marker, 1); }

  template <class Narrow>
  void put(Marker marker, std::uint64_t value) {
    const Narrow bytes = big_endian(static_cast<Narrow>(value));
    put(marker);
    append(&bytes, sizeof(bytes));
  }

  char* out_;
  std::size_t size_ = 0;
};

}  // namespace tamsket::persist
