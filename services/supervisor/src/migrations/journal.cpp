/*
 * Turns the migrations folder into checked data in memory. Journal text goes through strict JSON
 * parsing into entries, an entry's tag leads to its SQL file, and that file's bytes are checked
 * and then split into statements. The functions share no state, so the caller strings them
 * together and passes the results along. Parsing keeps the order of the array, so sorting by idx
 * is a separate step. The UTF-8 check belongs before the split, which expects valid text. A parse
 * stops at its first fault and returns no partial journal.
 */
#include "migrations/journal.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"
#include "pellora/common/json_strict.h"
#include "pellora/common/utf8.h"

namespace pellora::supervisor::migrations {
namespace fs = std::filesystem;
using common::Json;
using common::RecordReader;

namespace {

constexpr std::string_view kBreakpoint = "--> statement-breakpoint";

bool is_plain_file_name(std::string_view tag) {
  // The explicit length 3 keeps the NUL in the search set; without it the literal would end at
  // that byte. Two dots in a row are refused anywhere, so "v1..2" fails while "v1.2" passes.
  return !tag.empty() && tag.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         tag.find("..") == std::string_view::npos;
}

Result<MigrationJournalEntry> parse_entry(const Json& value, std::string_view text) {
  RecordReader r(value, "struct MigrationJournalEntry", text);
  if (auto s = r.expect_object(); !s) return fail(s.error());

  MigrationJournalEntry entry;
  auto idx = r.required_u64("idx");
  if (!idx) return fail(idx.error());
  // Read as 64 bits first, so that 4294967296 is refused here instead of wrapping to 0 in the cast
  // below.
  if (*idx > std::numeric_limits<std::uint32_t>::max()) {
    return fail(r.error(fmt::format("invalid value for `idx`: {} is out of range for u32", *idx)));
  }
  entry.idx = static_cast<std::uint32_t>(*idx);

  const Json* when = r.find("when");
  if (!when) return fail(r.error("missing field `when`"));
  // The unsigned case must come first, because is_number_integer is also true for unsigned values.
  // Without the range check, 9223372036854775808 would turn negative in the cast.
  if (when->is_number_unsigned()) {
    auto u = when->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return fail(r.error(fmt::format("invalid value for `when`: {} is out of range for i64", u)));
    }
    entry.when = static_cast<std::int64_t>(u);
  } else if (when->is_number_integer()) {
    entry.when = when->get<std::int64_t>();
  } else {
    return fail(r.error(fmt::format("invalid type for `when`: {}, expected i64", when->type_name())));
  }

  auto tag = r.required_string("tag");
  if (!tag) return fail(tag.error());
  if (!is_plain_file_name(*tag)) {
    return fail(r.error(
        fmt::format("invalid value for `tag`: \"{}\" is not a plain file name (no path separators, no \"..\")", *tag)));
  }
  entry.tag = std::move(*tag);
  return entry;
}

}  // namespace

fs::path journal_path(const fs::path& migrations_dir) { return migrations_dir / "meta" / "_journal.json"; }

Result<MigrationJournal> parse_migration_journal(std::string_view text) {
  auto parsed = common::parse_json_strict(text);
  if (!parsed) return fail(parsed.error());
  RecordReader r(*parsed, "struct MigrationJournal", text);
  if (auto s = r.expect_object(); !s) return fail(s.error());
  const Json* entries = r.find("entries");
  if (!entries) return fail(r.error("missing field `entries`"));
  if (!entries->is_array()) {
    return fail(r.error(fmt::format("invalid type for `entries`: {}, expected a sequence", entries->type_name())));
  }
  MigrationJournal journal;
  journal.entries.reserve(entries->size());
  for (const Json& e : *entries) {
    auto entry = parse_entry(e, text);
    if (!entry) return fail(entry.error());
    journal.entries.push_back(std::move(*entry));
  }
  return journal;
}

Result<MigrationJournal> read_migration_journal(const fs::path& path) {
  auto text = common::read_file(path);
  if (!text) return fail(text.error());
  return parse_migration_journal(*text);
}

std::vector<MigrationJournalEntry> sort_journal_entries(std::vector<MigrationJournalEntry> entries) {
  // Nothing here refuses a repeated idx; a stable sort leaves such entries in journal order, so
  // the result is the same on each run.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const MigrationJournalEntry& a, const MigrationJournalEntry& b) { return a.idx < b.idx; });
  return entries;
}

fs::path migration_sql_path(const fs::path& migrations_dir, const MigrationJournalEntry& entry) {
  return migrations_dir / (entry.tag + ".sql");
}

SupervisorError read_file_error(const fs::path& path, const SupervisorError& io_error) {
  // The file reader puts the path in front of the system's words; name it only once.
  std::string_view err = io_error.text;
  // With path "/m/a.sql", the text "/m/a.sql: No such file" is cut to "No such file". A text that
  // lacks this prefix is used whole.
  std::string prefix = path.string() + ": ";
  if (err.starts_with(prefix)) err.remove_prefix(prefix.size());
  return SupervisorError::message(fmt::format("failed to read {}: {}", common::utf8_lossy(path.string()), err));
}

Result<std::string> read_migration_file(const fs::path& path) {
  auto bytes = common::read_file(path);
  if (!bytes) return fail(read_file_error(path, bytes.error()));
  return bytes;
}

// The pieces are views into `sql`, so the caller must keep that text alive and unchanged while
// using them. Two breakpoints with only white space between them add nothing: "A;", breakpoint,
// breakpoint, "B;" gives two statements. Empty input gives an empty list.
std::vector<std::string_view> split_migration_statements(std::string_view sql) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = sql.find(kBreakpoint, start);
    std::string_view piece = sql.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    piece = common::trim_unicode_ws(piece);
    if (!piece.empty()) out.push_back(piece);
    if (at == std::string_view::npos) break;
    start = at + kBreakpoint.size();
  }
  return out;
}

Status check_migration_utf8(const fs::path& path, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    // The length follows from the lead byte alone. Stray continuation bytes and leads that valid
    // UTF-8 never uses (0x80 to 0xC1, 0xF5 and up) get 0 and fail at once.
    std::size_t len = lead < 0x80                    ? 1
                      : lead >= 0xC2 && lead <= 0xDF ? 2
                      : lead >= 0xE0 && lead <= 0xEF ? 3
                      : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                     : 0;
    // The size test catches a sequence cut off by the end of the file. For the bytes 41 C3 28, the
    // first passes as one byte, then C3 asks for two and "C3 28" is invalid, so the error names
    // 0xc3 at offset 1.
    if (len != 0 && i + len <= bytes.size() && common::is_valid_utf8(bytes.substr(i, len))) {
      i += len;
      continue;
    }
    return fail(SupervisorError::message(fmt::format("migration {} is not UTF-8: invalid byte 0x{:02x} at offset {}",
                                                     common::utf8_lossy(path.string()), lead, i)));
  }
  return {};
}

}  // namespace pellora::supervisor::migrations
