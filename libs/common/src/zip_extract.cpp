/*
 * Unpacks an archive in two passes: the first checks structure, overlaps, dictionary sizes and the
 * declared total, and only then is the target created and written to. In the second pass
 * entry_parts folds each name, open_folders walks to its folder and extract_file writes a
 * temporary file that is renamed once size and CRC match. Below the target, files and folders are
 * reached by descriptor and single name; the full paths called `shown` serve error messages. Names
 * are checked entry by entry in the second pass, so a refusal there leaves earlier entries on
 * disk.
 */
#include "pellora/common/zip_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pellora/common/unique_fd.h"
#include "zip_decode.h"
#include "zip_directory.h"

namespace pellora::common {
namespace fs = std::filesystem;
namespace {

Error escapes() { return Error::message(std::string(kZipEntryEscapes)); }

Error io_error(const fs::path& path, int err) {
  return Error::io(fmt::format("{}: {}", path.string(), Error::from_errno(err).text));
}

// The parts of an entry name after folding "." and "..".
Result<std::vector<std::string>> entry_parts(std::string_view name) {
  // The system calls below take C strings and would stop at a NUL, so the name used would not be
  // the name checked.
  if (name.find('\0') != std::string_view::npos) return fail(escapes());
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return fail(escapes());
  std::vector<std::string> parts;
  std::size_t start = 0;
  bool first = true;
  // The `<=` allows one last round with an empty part: "a/" gives "a" and "", and the empty one is
  // dropped. An empty name yields no parts.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // A drive ("C:", "C:x") in the first part; a colon elsewhere names a stream on some systems.
    if (first && part.size() >= 2 && part[1] == ':' &&
        ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'))) {
      return fail(escapes());
    }
    first = false;
    if (part == "..") {
      // ".." may only cancel a part already collected: "a/../b" becomes "b", while "a/../../b"
      // fails at the second "..".
      if (parts.empty()) return fail(escapes());
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

// Opens (creating when missing) each folder of `parts` below `dir`, refusing to pass a link.
Result<UniqueFd> open_folders(int dir, const fs::path& target, const std::vector<std::string>& parts,
                              std::size_t count) {
  // Works on a duplicate, so the caller keeps `dir` and the result has an owner of its own. With a
  // count of 0 the result is the target folder itself.
  UniqueFd current(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
  if (!current) return fail(io_error(target, errno));
  fs::path shown = target;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& part = parts[i];
    shown /= part;
    // An existing name is accepted whatever it is; the open below decides whether it is a real
    // folder.
    if (::mkdirat(current.get(), part.c_str(), 0755) != 0 && errno != EEXIST) return fail(io_error(shown, errno));
    // Opening with O_NOFOLLOW checks and enters the folder in one call, so it cannot be exchanged
    // for a link between the two.
    UniqueFd next(::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      // Saved first, because fstatat may overwrite errno. The lookup only chooses the error to
      // report; the open has failed either way.
      const int err = errno;
      struct stat st {};
      if (::fstatat(current.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return fail(escapes());
      }
      return fail(io_error(shown, err));
    }
    current = std::move(next);
  }
  return current;
}

// A file under a temporary name in its folder, removed unless it was renamed into place.
class TempFile {
 public:
  static Result<TempFile> create(int dir, const fs::path& folder) {
    // Shared by all threads of the process, so each attempt gets a new number; the process id
    // separates processes.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = fmt::format(".pellora-unzip-{}-{}.part", ::getpid(), counter++);
      UniqueFd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
      if (fd) return TempFile(dir, std::move(name), std::move(fd));
      // Only a taken name is worth another attempt, for instance a file left by an earlier process
      // with the same id.
      if (errno != EEXIST) return fail(io_error(folder / name, errno));
    }
    return fail(io_error(folder, EEXIST));
  }
  // Disarms the source, so only one of the two objects removes the file.
  TempFile(TempFile&& o) noexcept
      : dir_(o.dir_), name_(std::move(o.name_)), fd_(std::move(o.fd_)), armed_(std::exchange(o.armed_, false)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() {
    if (armed_) ::unlinkat(dir_, name_.c_str(), 0);
  }
  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }
  // Closes the file and renames it over `final_name`.
  Status commit(const std::string& final_name, const fs::path& shown) {
    // The descriptor is released before closing so that it is not closed twice. The result of
    // close counts, as some file systems report a failed write only there.
    if (::close(fd_.release()) != 0) return fail(io_error(shown, errno));
    // Replaces an existing file, or a link itself and not what it points to. If this fails, armed_
    // stays set and the destructor removes the temporary file.
    if (::renameat(dir_, name_.c_str(), dir_, final_name.c_str()) != 0) return fail(io_error(shown, errno));
    armed_ = false;
    return {};
  }

 private:
  TempFile(int dir, std::string name, UniqueFd fd) : dir_(dir), name_(std::move(name)), fd_(std::move(fd)) {}
  // Borrowed: the folder must stay open until this object is gone, because the destructor unlinks
  // through it. extract_file declares `folder` before `tmp` for that reason.
  int dir_;
  std::string name_;
  UniqueFd fd_;
  bool armed_ = true;
};

Status write_all(int fd, std::span<const std::uint8_t> data, const fs::path& shown) {
  const std::uint8_t* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(io_error(shown, errno));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

Status extract_file(int archive_fd, const zip::Entry& entry, int target_fd, const fs::path& target,
                    const std::vector<std::string>& parts, const ZipLimits& limits) {
  // A name such as "." or "a/.." folds to nothing and leaves no file name to write.
  if (parts.empty()) return fail(escapes());
  if (entry.is_encrypted()) {
    return fail(Error::message(fmt::format("zip entry {}: encrypted entries are not supported", entry.name)));
  }
  auto folder = open_folders(target_fd, target, parts, parts.size() - 1);
  if (!folder) return fail(folder.error());
  fs::path shown = target;
  for (const auto& p : parts) shown /= p;
  auto tmp = TempFile::create(folder->get(), shown.parent_path());
  if (!tmp) return fail(tmp.error());
  std::uint64_t total = 0;
  uLong crc = crc32_z(0L, Z_NULL, 0);
  // Counts and sums the same bytes that go to disk, so both checks below speak about the file's
  // real content. crc32_z takes a size_t length, so a large span is not cut short.
  InflateSink sink = [&](std::span<const std::uint8_t> data) -> Status {
    total += data.size();
    crc = crc32_z(crc, data.data(), data.size());
    return write_all(tmp->fd(), data, shown);
  };
  if (auto s = zip::decode_entry(archive_fd, entry, sink, limits.max_lzma_dictionary_bytes); !s) return s;
  // Both checks come before commit: on a mismatch the temporary file is removed and a file already
  // at the final name stays as it was.
  if (total != entry.uncompressed_size) {
    return fail(Error::message(fmt::format("zip entry {}: size mismatch", entry.name)));
  }
  if (static_cast<std::uint32_t>(crc) != entry.crc32) {
    return fail(Error::message(fmt::format("zip entry {}: CRC-32 mismatch", entry.name)));
  }
  // Archives made on Unix carry the file mode: a program stays runnable. Only the execute bit is
  // taken over (as 0755); set-id bits and write access for others never are.
  const bool unix_made = (entry.made_by >> 8) == 3;
  // A stored mode of 0744 has an execute bit and gives 0755; 0644 has none and keeps the mode from
  // creation. fchmod is not subject to the umask.
  if (unix_made && ((entry.external_attributes >> 16) & 0111) != 0 && ::fchmod(tmp->fd(), 0755) != 0) {
    return fail(io_error(shown, errno));
  }
  return tmp->commit(parts.back(), shown);
}

}  // namespace

Result<fs::path> zip_entry_relative_path(std::string_view name) {
  auto parts = entry_parts(name);
  if (!parts) return fail(parts.error());
  fs::path out;
  for (const auto& p : *parts) out /= p;
  return out;
}

Status extract_zip_safe(const fs::path& archive, const fs::path& target, const ZipLimits& limits) {
  UniqueFd archive_fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
  if (!archive_fd) return fail(io_error(archive, errno));
  struct stat st {};
  if (::fstat(archive_fd.get(), &st) != 0) return fail(io_error(archive, errno));
  if (!S_ISREG(st.st_mode)) return fail(io_error(archive, EINVAL));
  const auto archive_size = static_cast<std::uint64_t>(st.st_size);
  auto entries = zip::read_directory(archive_fd.get(), archive_size);
  if (!entries) return fail(entries.error());
  // Has to precede check_lzma_dictionary, which needs data_offset.
  if (auto s = zip::locate_all(archive_fd.get(), archive_size, *entries); !s) return s;
  std::uint64_t total = 0;
  for (const auto& entry : *entries) {
    if (entry.is_folder()) continue;
    if (auto s = zip::check_lzma_dictionary(archive_fd.get(), entry, limits.max_lzma_dictionary_bytes); !s) return s;
    // Saturates, since a wrapped sum could slip below the limit: two sizes of 2^63 would add up to
    // 0, but here give UINT64_MAX.
    total = entry.uncompressed_size > UINT64_MAX - total ? UINT64_MAX : total + entry.uncompressed_size;
  }
  if (total > limits.max_total_bytes) {
    return fail(Error::message(
        fmt::format("zip archive unpacks to {} bytes, above the limit of {} bytes", total, limits.max_total_bytes)));
  }
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(Error::io(fmt::format("{}: {}", target.string(), ec.message())));
  // The target itself may be a link; links are refused only below it.
  UniqueFd target_fd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!target_fd) return fail(io_error(target, errno));
  for (auto& entry : *entries) {
    auto parts = entry_parts(entry.name);
    if (!parts) return fail(parts.error());
    // Tested before is_folder, so a link whose name ends in a slash is refused too.
    if (entry.is_symlink()) {
      return fail(Error::message(fmt::format("zip entry {}: symbolic links are not unpacked", entry.name)));
    }
    if (entry.is_folder()) {
      auto folder = open_folders(target_fd.get(), target, *parts, parts->size());
      if (!folder) return fail(folder.error());
      continue;
    }
    if (auto s = extract_file(archive_fd.get(), entry, target_fd.get(), target, *parts, limits); !s) return s;
  }
  return {};
}

}  // namespace pellora::common
