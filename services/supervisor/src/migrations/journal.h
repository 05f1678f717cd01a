// The migrations folder: its journal, the SQL files it names and the statement split.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "supervisor_error.h"

namespace pellora::supervisor::migrations {

struct MigrationJournalEntry {
  std::uint32_t idx = 0;
  std::int64_t when = 0;
  std::string tag;
};

struct MigrationJournal {
  std::vector<MigrationJournalEntry> entries;
};

// "meta/_journal.json" under the migrations folder.
std::filesystem::path journal_path(const std::filesystem::path& migrations_dir);

// Parses a journal text strictly (no byte-order mark, no duplicate keys, exact types and ranges).
// A tag must be a plain file name: not empty, no "/" or "\", no "..", no NUL. Json error otherwise.
Result<MigrationJournal> parse_migration_journal(std::string_view text);

// Reads and parses the journal file: Io error when it cannot be read, Json error when it is invalid.
Result<MigrationJournal> read_migration_journal(const std::filesystem::path& path);

// The entries stably sorted by idx, ascending.
std::vector<MigrationJournalEntry> sort_journal_entries(std::vector<MigrationJournalEntry> entries);

// The SQL file of a journal entry: the tag followed by ".sql", directly in the migrations folder.
std::filesystem::path migration_sql_path(const std::filesystem::path& migrations_dir,
                                         const MigrationJournalEntry& entry);

// The whole file as bytes; Message "failed to read {path}: {err}" on failure.
Result<std::string> read_migration_file(const std::filesystem::path& path);

// Message "failed to read {path}: {err}" for an input/output error.
SupervisorError read_file_error(const std::filesystem::path& path, const SupervisorError& io_error);

// The statements of a migration: the text split at every "--> statement-breakpoint", each piece
// trimmed of Unicode white space, empty pieces dropped. The text must be valid UTF-8.
std::vector<std::string_view> split_migration_statements(std::string_view sql);

// Checks that `bytes` are UTF-8; Message "migration {path} is not UTF-8: {err}" otherwise, naming the
// first invalid sequence and its byte offset.
Status check_migration_utf8(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pellora::supervisor::migrations
