#include "persist/marker.h"

#include <array>

#include "support/format.h"

namespace tamsket::persist {

std::string marker_name(Marker marker) {
  static constexpr std::array kNames{
      "Null",     "Reserved", "False", "True",  "Bin8",    "Bin16",   "Bin32",   "Ext8",
      "Ext16",    "Ext32",    "F32",   "F64",   "U8",      "U16",     "U32",     "U64",
      "I8",       "I16",      "I32",   "I64",   "FixExt1", "FixExt2", "FixExt4", "FixExt8",
      "FixExt16", "Str8",     "Str16", "Str32", "Array16", "Array32", "Map16",   "Map32"};
  const Marker family = family_of(marker);
  const unsigned low_bits = offset_from(family, marker);
  switch (family) {
    case Marker::FixPos: return format_text("FixPos({})", low_bits);
    case Marker::FixMap: return format_text("FixMap({})", low_bits);
    case Marker::FixArray: return format_text("FixArray({})", low_bits);
    case Marker::FixStr: return format_text("FixStr({})", low_bits);
    case Marker::FixNeg: return format_text("FixNeg({})", static_cast<std::int8_t>(marker));
    default: return kNames[offset_from(Marker::Null, marker)];
  }
}

}  // namespace tamsket::persist
