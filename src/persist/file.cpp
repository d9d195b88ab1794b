#include "persist/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "random/generator.h"
#include "support/error.h"

namespace tamsket::persist {
namespace {

namespace fs = std::filesystem;
using Status = struct stat;

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;

[[noreturn]] void fail_with_os_error(int number) {
  fail(ErrorKind::Value, "{} (os error {})", std::generic_category().message(number), number);
}

/// The result of a system call, which is made again if a signal interrupts it.
auto uninterrupted(auto call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

/// The same for a call that must succeed.
auto checked(auto call) {
  const auto result = uninterrupted(call);
  if (result < 0) fail_with_os_error(errno);
  return result;
}

/// The system would read a name only up to its first NUL, which may lead to another file.
void check_name(const std::string& path) {
  check_value(path.find('\0') == std::string::npos, "file name contained an unexpected NUL byte");
}

class File {
 public:
  /// Fails unless the file opens, or gives nothing if the reason is the error number `tolerated`.
  static std::optional<File> open(const std::string& path, int flags, int tolerated = 0,
                                  mode_t mode = kNewFileMode) {
    check_name(path);
    const int descriptor =
        uninterrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
    if (descriptor >= 0) return File(descriptor);
    if (errno != tolerated) fail_with_os_error(errno);
    return std::nullopt;
  }

  File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  ~File() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  Status status() const {
    Status status{};
    checked([&] { return ::fstat(descriptor_, &status); });
    return status;
  }

  std::string read_to_end() const {
    // The size is only a hint: a pipe has none, and a file may grow.
    constexpr std::size_t kSpare = 4096;
    const Status hint = status();
    std::string bytes((S_ISREG(hint.st_mode) ? hint.st_size : 0) + kSpare, '\0');
    std::size_t size = 0;
    const auto read_more = [&] {
      return ::read(descriptor_, &bytes[size], std::min(bytes.size() - size, kMaxTransfer));
    };
    while (const auto count = checked(read_more)) {
      size += count;
      if (size == bytes.size()) bytes.resize(2 * size);
    }
    bytes.resize(size);
    return bytes;
  }

  void write_all(std::string_view bytes) const {
    while (!bytes.empty()) {
      const auto count = checked(
          [&] { return ::write(descriptor_, bytes.data(), std::min(bytes.size(), kMaxTransfer)); });
      if (count == 0) fail_with_os_error(EIO);
      bytes.remove_prefix(count);
    }
  }

  void take_attributes_of(const Status& other) const {
    // Only a privileged process can give a file away, but any member of a group can keep that.
    if (::fchown(descriptor_, other.st_uid, other.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(descriptor_, ::geteuid(), other.st_gid);
    }
    const mode_t permissions = other.st_mode & kPermissionBits;
    if ((status().st_mode & kPermissionBits) == permissions) return;
    checked([&] { return ::fchmod(descriptor_, permissions); });
  }

  void truncate() const {
    checked([&] { return ::ftruncate(descriptor_, 0); });
  }

  void sync() const {
    checked([&] { return ::fsync(descriptor_); });
  }

  /// Some file systems report a failed write only here.
  void close() {
    if (::close(std::exchange(descriptor_, -1)) != 0 && errno != EINTR) fail_with_os_error(errno);
  }

 private:
  /// macOS refuses to read or write 2 GiB in one call.
  static constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

  explicit File(int descriptor) : descriptor_(descriptor) {}

  int descriptor_;
};

/// Where the chain of symbolic links from `path` ends, whether or not there is a file.
fs::path follow_links(fs::path path) {
  constexpr int kMaxLinks = 64;
  for (int links = 0; links < kMaxLinks; ++links) {
    std::error_code not_a_link;
    const fs::path target = fs::read_symlink(path, not_a_link);
    if (not_a_link) return path;
    path = path.parent_path() / target;
  }
  fail_with_os_error(ELOOP);
}

/// Whether `path`, whose links end at `target`, leads through /dev/fd to a file that has no name
/// under which to replace it. A link count of 0 would not tell: a file that another process has
/// just replaced has that too.
bool is_nameless(const fs::path& path, const fs::path& target) {
  std::error_code ignored;
  return !fs::exists(target, ignored) && fs::exists(path, ignored);
}

/// A new file in `directory`, and its path.
std::pair<File, fs::path> create_temporary(const fs::path& directory, mode_t mode) {
  Generator names = Generator::from_clock();
  while (true) {
    fs::path path = directory / format_text(".tamsket-{}.tmp", names.next_u64());
    if (auto file = File::open(path, O_WRONLY | O_CREAT | O_EXCL, EEXIST, mode)) {
      return {std::move(*file), std::move(path)};
    }
  }
}

/// `old` describes the file at `target`, if there is one.
void replace_file(const fs::path& target, const Status* old, std::string_view bytes) {
  // Nobody else may open the new file before it has the permissions of the old one.
  auto [file, path] =
      create_temporary(target.parent_path(), old ? S_IRUSR | S_IWUSR : kNewFileMode);
  try {
    file.write_all(bytes);
    if (old) file.take_attributes_of(*old);
    file.sync();
    file.close();
    if (::rename(path.c_str(), target.c_str()) != 0) fail_with_os_error(errno);
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
}

/// For what is written where it stands rather than replaced.
void write_through(File file, std::string_view bytes) {
  file.write_all(bytes);
  file.close();
}

}  // namespace

std::string read_file(const std::string& path) { return File::open(path, O_RDONLY)->read_to_end(); }

void write_file(const std::string& path, std::string_view bytes) {
  check_name(path);
  const fs::path target = follow_links(path);
  // Only a directory can have a name that ends in a slash, so there is no file to replace, and
  // opening the name as if to create it lets the system say why it cannot be written.
  if (!target.has_filename()) {
    return write_through(*File::open(path, O_WRONLY | O_CREAT | O_TRUNC), bytes);
  }

  // Opening the file, without truncating it, leaves it to the system to say who may write it.
  std::optional<File> existing = File::open(path, O_WRONLY, ENOENT);
  if (!existing) return replace_file(target, nullptr, bytes);

  const Status old = existing->status();
  if (S_ISREG(old.st_mode)) {
    if (!is_nameless(path, target)) return replace_file(target, &old, bytes);
    existing->truncate();
  }
  write_through(std::move(*existing), bytes);
}

}  // namespace tamsket::persist
