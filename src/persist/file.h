/// Whole files, read and written at once. A failure is a `ValueError` with the text of `errno`.
#pragma once

#include <string>
#include <string_view>

namespace tamsket::persist {

std::string read_file(const std::string& path);

/// Makes `bytes` the content of the file at `path`, or fails and leaves the file as it was.
///
/// The bytes go to a new file in the same directory, which is synced and then renamed over the old
/// one. A symbolic link is followed. An existing file must be writable, and its successor gets its
/// permission bits and, where the process may give them, its owner and group. Whatever is not a
/// regular file, such as a pipe or a device, is written directly, and a name that ends in a slash,
/// or a link to one, is opened as if to create it, which the system refuses.
void write_file(const std::string& path, std::string_view bytes);

}  // namespace tamsket::persist
