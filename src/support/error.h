/// The one exception type. It is thrown where a fault is found, and the binding layer turns it into
/// the Python exception that its kind names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "support/format.h"

namespace tamsket {

enum class ErrorKind : std::uint8_t {
  Value,
  Type,
  Runtime,
  Buffer,
  Attribute,
  Import,
  NotImplemented,
  Internal,  ///< A violated precondition: `tamsket.InternalFailure`.
};

class Error : public std::exception {
 public:
  Error(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  ErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  ErrorKind kind_;
  std::string message_;
};

/// Throws an error whose message is `format_text(pattern, args...)`. It stays out of line so that a
/// check costs its caller one branch.
[[noreturn, gnu::cold, gnu::noinline]] void fail(ErrorKind kind, std::string_view pattern,
                                                 const auto&... args) {
  throw Error(kind, format_text(pattern, args...));
}

/// A precondition: an internal failure unless it holds.
void require(bool holds, std::string_view pattern, const auto&... args) {
  if (!holds) fail(ErrorKind::Internal, pattern, args...);
}

/// A precondition on two counts, which the message then shows.
void require_equal(std::size_t left, std::size_t right, std::string_view pattern,
                   const auto&... args) {
  if (left != right) {
    fail(ErrorKind::Internal, "{} (left: {}, right: {})", format_text(pattern, args...), left,
         right);
  }
}

/// A check of what the caller supplied: a `ValueError` unless it holds.
void check_value(bool holds, std::string_view pattern, const auto&... args) {
  if (!holds) fail(ErrorKind::Value, pattern, args...);
}

/// A check of the kind of thing that the caller supplied: a `TypeError` unless it holds.
void check_type(bool holds, std::string_view pattern, const auto&... args) {
  if (!holds) fail(ErrorKind::Type, pattern, args...);
}

}  // namespace tamsket
