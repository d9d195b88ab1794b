/// What it takes to quote untrusted bytes in a message, which must itself be valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tamsket::persist {

/// A `ValueError` that points at the first bad sequence, unless `bytes` is valid UTF-8.
void check_utf8(std::string_view bytes);

/// `bytes` with each bad sequence replaced by U+FFFD.
std::string repair_utf8(std::string_view bytes);

/// `text` in double quotes, with quotes, backslashes and ASCII control characters escaped.
std::string quote(std::string_view text);

}  // namespace tamsket::persist
