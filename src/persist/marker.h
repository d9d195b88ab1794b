/// The first byte of a MessagePack value, which says what follows it.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

namespace tamsket::persist {

/// A `Fix` marker is the first of a range whose low bits hold the value or the length itself.
enum class Marker : std::uint8_t {
  // clang-format off
  FixPos = 0x00, FixMap = 0x80, FixArray = 0x90, FixStr = 0xa0,
  Null = 0xc0, Reserved, False, True,
  Bin8, Bin16, Bin32,
  Ext8, Ext16, Ext32,
  F32, F64,
  U8, U16, U32, U64,
  I8, I16, I32, I64,
  FixExt1, FixExt2, FixExt4, FixExt8, FixExt16,
  Str8, Str16, Str32,
  Array16, Array32,
  Map16, Map32,
  FixNeg = 0xe0,
  // clang-format on
};

/// How far `marker` lies behind `first`; a large number if it lies before.
constexpr unsigned offset_from(Marker first, Marker marker) {
  return static_cast<unsigned>(marker) - static_cast<unsigned>(first);
}

constexpr Marker operator+(Marker first, unsigned offset) {
  return static_cast<Marker>(static_cast<unsigned>(first) + offset);
}

/// The first marker of the `Fix` range that holds `marker`, or else `marker` itself.
constexpr Marker family_of(Marker marker) {
  if (marker >= Marker::FixNeg) return Marker::FixNeg;
  if (marker >= Marker::Null) return marker;
  if (marker >= Marker::FixStr) return Marker::FixStr;
  if (marker >= Marker::FixArray) return Marker::FixArray;
  return marker >= Marker::FixMap ? Marker::FixMap : Marker::FixPos;
}

/// The name in messages: "U16", "FixStr(3)".
std::string marker_name(Marker marker);

template <std::floating_point T>
inline constexpr Marker kFloatMarker = std::same_as<T, float> ? Marker::F32 : Marker::F64;

template <std::floating_point T>
using FloatBits = std::conditional_t<std::same_as<T, float>, std::uint32_t, std::uint64_t>;

/// Converts between this processor's byte order and the format's, in either direction.
template <std::unsigned_integral T>
constexpr T big_endian(T value) {
  if constexpr (std::endian::native == std::endian::big) return value;
  return static_cast<T>(__builtin_bswap64(value) >> (64 - 8 * sizeof(T)));
}

}  // namespace tamsket::persist
