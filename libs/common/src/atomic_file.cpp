/*
 * Replaces files so that a reader of the target sees the old content or the new one, not a part,
 * and reads files back whole. A write goes to a temporary file, is synced and then renamed over
 * the target; the JSON writers build their text first and end in that same path. The whole-file
 * readers share one loop with a size limit, and the UTF-8 ones check the text after it. Reads and
 * writes interrupted by a signal are repeated.
 */
#include "pellora/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "pellora/common/unique_fd.h"
#include "pellora/common/utf8.h"

namespace pellora::common {
namespace fs = std::filesystem;

namespace {

Error path_error(const fs::path& path, int err) {
  return Error::io(fmt::format("{}: {}", path.string(), Error::from_errno(err).text));
}

}  // namespace

// Loops because write() may take only part of the bytes; each round drops the part taken. `shown`
// serves only the error text.
Status write_all(int fd, std::string_view bytes, const fs::path& shown) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(path_error(shown, errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// `tmp_path` must be on the target's file system, since rename() cannot cross to another. When a
// step after the open fails, the temporary is removed and the target keeps its old content.
Status write_file_atomic(const fs::path& target, std::string_view bytes, const fs::path& tmp_path,
                         std::optional<unsigned> mode) {
  fs::path tmp = tmp_path.empty() ? fs::path(target.string() + ".tmp") : tmp_path;
  // Always a new file: a leftover temporary (or a link planted at its name) is removed first, so the
  // content never goes through a link or into a file someone else holds open.
  const mode_t bits = mode ? static_cast<mode_t>(*mode) : 0644;
  UniqueFd fd;
  // A name already taken is unlinked and tried once more; ENOENT from unlink() means the name is
  // free by now, which is just as good. Another error ends the loop.
  for (int attempt = 0; attempt < 2 && !fd; ++attempt) {
    fd = UniqueFd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits));
    if (!fd && (errno != EEXIST || (::unlink(tmp.c_str()) != 0 && errno != ENOENT))) break;
  }
  if (!fd) return fail(path_error(tmp, errno));
  auto cleanup = [&] { ::unlink(tmp.c_str()); };
  // The umask is not applied to an explicit mode: set the bits before the content lands.
  if (mode && ::fchmod(fd.get(), static_cast<mode_t>(*mode)) != 0) {
    // Saved first, because the unlink() in cleanup may overwrite errno.
    int err = errno;
    cleanup();
    return fail(path_error(tmp, err));
  }
  if (auto s = write_all(fd.get(), bytes, tmp); !s) {
    cleanup();
    return s;
  }
  // The content must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an empty or partial file.
  if (::fsync(fd.get()) != 0) {
    int err = errno;
    cleanup();
    return fail(path_error(tmp, err));
  }
  fd.reset();
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    cleanup();
    return fail(path_error(target, err));
  }
  // Syncing the folder makes the new name itself last through a crash. A bare name such as
  // "a.json" has no parent path, so the current folder is used.
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  UniqueFd dfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd) ::fsync(dfd.get());  // best effort: the rename itself has happened
  return {};
}

Status write_json_atomic(const fs::path& target, const OrderedJson& value, bool trailing_newline,
                         const fs::path& tmp_path, std::optional<unsigned> mode) {
  // A value that cannot be dumped fails here, before any file is touched.
  auto text = dump_json(value, 2);
  if (!text) return fail(text.error());
  if (trailing_newline) text->push_back('\n');
  return write_file_atomic(target, *text, tmp_path, mode);
}

Status write_json_atomic(const fs::path& target, const Json& value, bool trailing_newline, const fs::path& tmp_path) {
  return write_json_atomic(target, OrderedJson(value), trailing_newline, tmp_path);
}

namespace {

// Reads the open file to its end; fails (`too_large`) once it holds more than `max_bytes`.
Result<std::string> read_to_end(int fd, const fs::path& path, std::size_t max_bytes,
                                const std::function<Error()>& too_large) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(path_error(path, errno));
    }
    if (n == 0) return out;
    // out.size() never exceeds max_bytes, so the subtraction cannot wrap. With a limit of 10 and 8
    // bytes held, 2 more fit and 3 fail.
    if (static_cast<std::size_t>(n) > max_bytes - out.size()) return fail(too_large());
    out.append(buf, static_cast<std::size_t>(n));
  }
}

Error utf8_error(const fs::path& path) {
  return Error::io(fmt::format("{}: stream did not contain valid UTF-8", path.string()));
}

}  // namespace

Result<std::string> read_all(int fd, const fs::path& shown) {
  return read_to_end(fd, shown, std::string().max_size(), [&] { return path_error(shown, EFBIG); });
}

Status copy_all(int from, int to, const fs::path& shown) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(from, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(path_error(shown, errno));
    }
    if (n == 0) return {};
    if (auto s = write_all(to, std::string_view(buf, static_cast<std::size_t>(n)), shown); !s) return s;
  }
}

Result<std::string> read_file(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return fail(path_error(path, errno));
  return read_to_end(fd.get(), path, std::string().max_size(), [&] { return path_error(path, EFBIG); });
}

Result<std::string> read_regular_file_utf8(const fs::path& path, std::size_t max_bytes) {
  // O_NONBLOCK keeps open() from waiting for a writer when the path is a FIFO. The type check then
  // runs on the open descriptor, so it concerns the very file that is read.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    if (errno == ELOOP) return fail(Error::io(fmt::format("{}: is a symbolic link", path.string())));
    return fail(path_error(path, errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(path_error(path, errno));
  if (!S_ISREG(st.st_mode)) return fail(Error::io(fmt::format("{}: not a regular file", path.string())));
  auto too_large = [&] { return Error::io(fmt::format("{}: larger than {} bytes", path.string(), max_bytes)); };
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return fail(too_large());
  auto text = read_to_end(fd.get(), path, max_bytes, too_large);  // the limit holds also when it grew meanwhile
  if (text && !is_valid_utf8(*text)) return fail(utf8_error(path));
  return text;
}

Result<std::string> read_file_utf8(const fs::path& path) {
  auto text = read_file(path);
  if (!text) return text;
  if (!is_valid_utf8(*text)) return fail(utf8_error(path));
  return text;
}

// Follows links, so a dangling link counts as absent, as does a path that stat() cannot reach.
bool path_exists(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace pellora::common
