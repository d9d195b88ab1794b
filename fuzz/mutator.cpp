// Mutations that keep a state well formed. Random bytes seldom get past the reader, and hardly ever
// make the slip by one that the validation is there for.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "persist/reader.h"
#include "persist/writer.h"
#include "random/generator.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace tamsket::persist {
namespace {

using Kind = Token::Kind;

/// A token, and the bytes of the input that it takes.
struct Place {
  Token token;
  std::size_t start;
  std::size_t end;
};

/// The tokens of one kind, as far as the input can be read. The class and the tag read as integers.
std::vector<Place> find_all(std::string_view input, Kind kind) {
  std::vector<Place> places;
  try {
    for (Reader reader(input); reader.remaining() > 0;) {
      const std::size_t start = input.size() - reader.remaining();
      const Token token = reader.read_token();
      if (token.kind == kind) places.push_back({token, start, input.size() - reader.remaining()});
    }
  } catch (const Error&) {
    // What came before the fault is still worth changing.
  }
  return places;
}

auto pick(Generator& generator, const auto& choices) {
  return choices[generator.next_below(choices.size())];
}

/// Replaces the token at `place` with the one that `write(writer)` writes.
void replace(std::string& input, const Place& place, auto write) {
  std::array<char, 1 + sizeof(std::uint64_t)> bytes{};
  Writer writer(bytes.data());
  write(writer);
  input.replace(place.start, place.end - place.start, bytes.data(), writer.size());
}

void change_integer(std::string& input, const Place& place, Generator& generator) {
  using Integers = std::array<std::uint64_t, 6>;
  const std::uint64_t old = place.token.number;
  const std::uint64_t small = generator.next_below(16);
  const auto value =
      pick(generator, Integers{old - 1, old + 1, small, small, old + (1ULL << 63), ~0ULL});
  replace(input, place, [&](Writer& writer) {
    value == old ? writer.write_nil() : writer.write_unsigned(value);
  });
}

void change_float(std::string& input, const Place& place, Generator& generator) {
  using Limits = std::numeric_limits<double>;
  constexpr std::array kExtremes{
      0.0, 1.0, Limits::denorm_min(), Limits::max(), Limits::infinity(), Limits::quiet_NaN()};
  const double value = pick(generator, kExtremes) * pick(generator, std::array{-1, 1});
  replace(input, place, [&](Writer& writer) { writer.write_float(value); });
}

/// Drops or repeats the first element of an array.
void change_length(std::string& input, const Place& place, Generator& generator) {
  if (place.token.number == 0) return;
  Reader elements(std::string_view(input).substr(place.end));
  try {
    elements.skip_value();
  } catch (const Error&) {
    return;
  }
  const std::string first =
      input.substr(place.end, input.size() - elements.remaining() - place.end);
  const bool repeats = pick(generator, std::array{false, true});
  input.replace(place.end, first.size(), repeats ? first + first : "");
  const auto count = static_cast<std::uint32_t>(place.token.number + (repeats ? 1 : -1));
  replace(input, place, [&](Writer& writer) { writer.write_array_header(count); });
}

void mutate(std::string& input, Generator& generator) {
  const Kind kind = pick(
      generator, std::array{Kind::Unsigned, Kind::Unsigned, Kind::Nil, Kind::Float, Kind::Array});
  const std::vector<Place> places = find_all(input, kind);
  if (places.empty()) return;
  const auto change = kind == Kind::Float   ? change_float
                      : kind == Kind::Array ? change_length
                                            : change_integer;
  change(input, pick(generator, places), generator);
}

}  // namespace
}  // namespace tamsket::persist

/// Half of the time, leaves the work to libFuzzer's own mutations of the bytes.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
  auto generator = tamsket::Generator::from_seed(seed);
  if (generator.next_f64() < 0.5) return LLVMFuzzerMutate(data, size, max_size);
  std::string input(data, data + size);
  tamsket::persist::mutate(input, generator);
  input.resize(std::min(input.size(), max_size));
  std::ranges::copy(input, data);
  return input.size();
}
