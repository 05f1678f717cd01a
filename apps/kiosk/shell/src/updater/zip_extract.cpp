/*
 * Unpacks a ZIP archive with libarchive, one entry at a time in the order the reader delivers
 * them. relative_parts first reduces each entry name to parts below the root, and the output path
 * is built from those parts, not from the raw name. File data then passes through one 64 KiB
 * buffer that all entries share. The first error ends the run.
 */
#include "updater/zip_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "pellora/common/unique_fd.h"

namespace pellora::kiosk::updater {
namespace {

// Lets the unique_ptr release the reader on every return path; archive_read_free also closes an
// archive that is still open.
struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

Error escapes() { return Error::message("zip entry escapes target"); }

// The entry name as relative parts ("/" and "\" separate), or none when it would leave its root.
std::optional<std::vector<std::string>> relative_parts(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return std::nullopt;
  // Refuses drive forms such as "C:x", which have their colon in second place.
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The index runs up to and including name.size(), so the last part, which has no separator after
  // it, is handled too.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      std::string_view part = name.substr(start, i - start);
      start = i + 1;
      if (part.empty() || part == ".") continue;
      // A ".." takes back the part before it and is refused only when there is none: "a/../b"
      // gives just "b", while "a/../../b" fails at the second "..".
      if (part == "..") {
        if (parts.empty()) return std::nullopt;
        parts.pop_back();
        continue;
      }
      parts.emplace_back(part);
    }
  }
  return parts;
}

Error reader_error(archive* a) {
  // libarchive may have no text for an error, hence the fallback.
  const char* text = archive_error_string(a);
  return Error::message(text ? text : "damaged ZIP archive");
}

}  // namespace

Status extract_zip_archive(const fs::path& archive_path, const fs::path& target) {
  std::unique_ptr<archive, ArchiveFree> a(archive_read_new());
  if (!a) return common::fail(Error::message("failed to create the ZIP reader"));
  archive_read_support_format_zip(a.get());
  if (archive_read_open_filename(a.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK) {
    return common::fail(reader_error(a.get()));
  }
  std::error_code ec;
  // Fails when the target does not exist, and resolves links in the target path once, before the
  // first entry.
  const fs::path root = fs::canonical(target, ec);
  if (ec) return common::fail(Error::from_error_code(ec));
  std::vector<char> buf(1 << 16);
  for (;;) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // ARCHIVE_WARN still delivers a usable entry, so only the worse codes end the run.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return common::fail(reader_error(a.get()));
    const char* raw = archive_entry_pathname(entry);
    std::string_view name = raw ? raw : "";
    auto parts = relative_parts(name);
    if (!parts) return common::fail(escapes());
    fs::path out = root;
    for (const auto& p : *parts) out /= p;
    // The parts no longer show a trailing separator, so the raw name decides whether this is a
    // folder. Names such as "." or "a/.." leave no parts and mean the root itself; they must not
    // reach the open call below.
    const bool is_dir = !name.empty() && (name.back() == '/' || name.back() == '\\');
    if (is_dir || parts->empty()) {
      fs::create_directories(out, ec);
      if (ec) return common::fail(Error::from_error_code(ec));
      continue;
    }
    // An archive need not list a folder before the files in it.
    fs::create_directories(out.parent_path(), ec);
    if (ec) return common::fail(Error::from_error_code(ec));
    // An existing file is emptied first, so of two entries with the same path the later one wins.
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. The mode is
    // fixed at 0644 less the umask, whatever the archive records.
    common::UniqueFd fd(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd) return common::fail(Error::io(fmt::format("{}: {}", out.string(), Error::from_errno(errno).text)));
    for (;;) {
      la_ssize_t n = archive_read_data(a.get(), buf.data(), buf.size());
      if (n < 0) return common::fail(reader_error(a.get()));
      if (n == 0) break;
      const char* p = buf.data();
      std::size_t left = static_cast<std::size_t>(n);
      // A write may take fewer bytes than offered: of 65536 bytes with 40000 written, the next
      // round offers the remaining 25536. An interrupted write is repeated with nothing counted.
      while (left > 0) {
        ssize_t w = ::write(fd.get(), p, left);
        if (w < 0) {
          if (errno == EINTR) continue;
          return common::fail(Error::io(fmt::format("{}: {}", out.string(), Error::from_errno(errno).text)));
        }
        p += w;
        left -= static_cast<std::size_t>(w);
      }
    }
  }
  return {};
}

}  // namespace pellora::kiosk::updater
