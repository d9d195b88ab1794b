/// `decode(reader, value)` reads into any value that has a saved form. Other headers add overloads.
///
/// It accepts more than `encode` writes: a record as a map, a list or a record as a byte string, a
/// variant by its number. Those forms, and all failures, are handled once in decode.cpp, so that
/// what is compiled for each type is only the straight path.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "persist/reader.h"
#include "persist/schema.h"
#include "support/memory.h"

namespace tamsket::persist {

// Numbers.

inline void decode(Reader& reader, bool& value) { value = reader.read_bool(); }
inline void decode(Reader& reader, std::size_t& value) { value = reader.read_unsigned("usize"); }

template <std::floating_point T>
void decode(Reader& reader, T& value) {
  value = reader.read_float<T>();
}

// Lists.

/// The bytes as a run of MessagePack integers.
std::string encode_as_integers(std::string_view bytes);

/// Fails unless `count` elements were the `expected` number; the first that many have been read.
void check_length(std::size_t count, std::size_t expected, std::string_view description);

/// Opens a list, and lets `decode_elements(reader, count)` read it. The count is only a claim.
template <class DecodeElements>
void decode_list(Reader& reader, DecodeElements decode_elements,
                 std::string_view description = "a sequence") {
  const Token head = reader.read_token();
  if (head.kind == Token::Kind::Array) {
    reader.enter();
    decode_elements(reader, head.number);
    reader.leave();
  } else {
    if (head.kind != Token::Kind::Bytes) fail_invalid_type(head, description);
    const std::string integers = encode_as_integers(head.payload);
    Reader elements(integers);
    decode_elements(elements, head.payload.size());
  }
}

/// A list reader makes room for elements before they arrive, but for no more than this much,
/// whatever length the list claims. Once they fill it, the room grows to `kRoomOnceFull`, and then
/// to twice what has arrived. So a false length costs at most that much address space beyond what
/// the elements that really arrive take, and the reader fails where the input ends.
inline constexpr std::size_t kRoomInAdvance = std::size_t{1} << 20;

/// A list of up to this much is moved once at most while its room grows. Of this room, no more is
/// touched than the rest of the input could fill.
inline constexpr std::size_t kRoomOnceFull = std::size_t{8} << 20;

/// How many `T`s to make room for, when `present` elements of a list that claims `count` fill the
/// room there is. A list that outgrows its claim grows all the same.
template <class T>
std::size_t next_room(std::size_t present, std::size_t count) {
  constexpr std::size_t kFirst = kRoomInAdvance / sizeof(T);
  const std::size_t room =
      present < kFirst ? kFirst : std::max(2 * present, kRoomOnceFull / sizeof(T));
  return present < count ? std::min(count, room) : room;
}

/// Has the pages mapped of room for `room` items at `first`, but of no more bytes than the input
/// has left, so that a false length has no memory committed for it.
template <class T>
void prefault_room(T* first, std::size_t room, const Reader& reader) {
  prefault(first, std::min(room * sizeof(T), reader.remaining()));
}

/// Moves the items into room for `room`. The pages of the new room are mapped before the items
/// are moved there, which costs less than the faults that the move would take.
template <class T>
void grow_room(std::vector<T>& items, std::size_t room, const Reader& reader) {
  std::vector<T> larger;
  larger.reserve(room);
  prefault_room(larger.data(), room, reader);
  larger.insert(larger.end(), std::make_move_iterator(items.begin()),
                std::make_move_iterator(items.end()));
  items.swap(larger);
}

/// Makes room in `items` for `extra` more, of a list that claims `count` in all.
template <class T>
void make_room(std::vector<T>& items, std::size_t count, const Reader& reader,
               std::size_t extra = 1) {
  const std::size_t needed = items.size() + extra;
  if (needed > items.capacity()) {
    grow_room(items, std::max(needed, next_room<T>(items.size(), count)), reader);
  }
}

template <class T>
void decode(Reader& reader, std::vector<T>& list) {
  decode_list(reader, [&](Reader& elements, std::size_t count) {
    list.clear();
    while (list.size() < count) {
      make_room(list, count, elements);
      const std::size_t room = std::min(count, list.capacity());
      while (list.size() < room) decode(elements, list.emplace_back());
    }
  });
}

template <std::size_t kSize>
void decode(Reader& reader, std::array<std::uint64_t, kSize>& words) {
  const std::string description = format_text("an array of length {}", kSize);
  const auto decode_words = [&](Reader& elements, std::size_t count) {
    for (auto& word : std::span(words).first(std::min(count, kSize))) {
      word = elements.read_unsigned("u64");
    }
    check_length(count, kSize, description);
  };
  decode_list(reader, decode_words, description);
}

// Records.

/// A `Field` of any type.
struct AnyField {
  template <class Value>
  explicit AnyField(const Field<Value>& typed)
      : name(typed.name),
        is_optional(kIsOptional<Value>),
        field(&typed),
        decode_value([](Reader& reader, const void* erased) {
          decode(reader, static_cast<const Field<Value>*>(erased)->value);
        }) {
    using Plain = std::remove_cvref_t<Value>;
    if constexpr (Enumeration<Plain>) enumeration = Schema<Plain>::kName;
  }

  std::string_view name;
  bool is_optional;
  std::string_view enumeration;  ///< The name of its type, if that is an enumeration.
  const void* field;
  void (*decode_value)(Reader&, const void* field);
};

/// Reads the rest of a record that begins with `head`, in whatever form it has.
void decode_any_form(Reader& reader, const Token& head, std::string_view name,
                     std::span<const AnyField> fields);

template <class... Values>
void decode(Reader& reader, const Record<Values...>& record) {
  const Token head = reader.read_token();
  const auto decode_fields = [&](const auto&... field) {
    if (head.kind == Token::Kind::Array && head.number == sizeof...(field)) {
      (decode(reader, field.value), ...);
    } else {
      decode_any_form(reader, head, record.name, std::array{AnyField(field)...});
    }
  };
  reader.enter();
  std::apply(decode_fields, record.fields);
  reader.leave();
}

template <Struct T>
void decode(Reader& reader, T& value) {
  decode(reader, Schema<T>::saved_form(value));
}

// Enumerations.

/// Reads an enumeration up to its content, if it has any, and returns the number of its variant.
std::size_t decode_variant_number(Reader& reader, std::span<const Variant> variants);

template <std::size_t kCandidate = 0, class... Contents>
void decode_content(Reader& reader, std::size_t number, std::variant<Contents...>& value) {
  if constexpr (kCandidate < sizeof...(Contents)) {
    if (number != kCandidate) return decode_content<kCandidate + 1>(reader, number, value);
    [[maybe_unused]] auto& content = value.template emplace<kCandidate>();
    if constexpr (!std::is_empty_v<std::remove_cvref_t<decltype(content)>>) decode(reader, content);
  }
}

template <Enumeration T>
void decode(Reader& reader, T& value) {
  const std::size_t number = decode_variant_number(reader, Schema<T>::kVariants);
  if constexpr (std::is_enum_v<T>) {
    value = static_cast<T>(number);
  } else {
    decode_content(reader, number, value);
  }
}

}  // namespace tamsket::persist
