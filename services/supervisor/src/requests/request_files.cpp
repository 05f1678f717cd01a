/*
 * Turns a request file in the runtime folder into a typed record, and builds the notice line and
 * failed name that go with it. The three readers share one path: read_record loads the text under
 * the size limit, parses it strictly and checks that it is an object, then the reader takes its
 * own keys from the value. The first error ends the read and is handed up, so a caller gets a
 * whole record or none. No state is kept between calls; handle_requests checks for presence first,
 * then reads, and moves a failed request aside.
 */
#include "requests/request_files.h"

#include <sys/stat.h>

#include <cstdio>

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"
#include "pellora/common/json_strict.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;

namespace {

// The text travels with the parsed value because each reader builds its own RecordReader over
// both.
struct ParsedRecord {
  std::string text;
  common::Json value;
};

Result<ParsedRecord> read_record(const fs::path& path, std::string_view name) {
  auto text = common::read_regular_file_utf8(path, kMaxRequestFileBytes);
  if (!text) return fail(text.error());
  auto value = common::parse_json_strict(*text);
  if (!value) return fail(value.error());
  common::RecordReader reader(*value, name, *text);
  if (auto s = reader.expect_object(); !s) return fail(s.error());
  return ParsedRecord{std::move(*text), std::move(*value)};
}

// Writes a version text the way a debug print of an optional string looks: Some("0.6.7").
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += fmt::format("\\u{{{:x}}}", c);
        else out.push_back(static_cast<char>(c));
    }
  }
  out += "\"";
  return out;
}

}  // namespace

bool request_present(const fs::path& path) {
  struct stat st;
  // lstat does not follow a link, so a dangling one still counts as present; any lstat failure
  // counts as absent.
  return ::lstat(path.c_str(), &st) == 0;
}

Result<RestartRequest> read_restart_request(const fs::path& path) {
  auto rec = read_record(path, "RestartRequest");
  if (!rec) return fail(rec.error());
  common::RecordReader r(rec->value, "RestartRequest", rec->text);
  RestartRequest out;
  auto requested_at = r.required_string("requestedAt");
  if (!requested_at) return fail(requested_at.error());
  auto reason = r.required_string("reason");
  if (!reason) return fail(reason.error());
  auto target = r.optional_string("targetVersion");
  if (!target) return fail(target.error());
  return RestartRequest{std::move(*requested_at), std::move(*reason), std::move(*target)};
}

Result<ShutdownRequest> read_shutdown_request(const fs::path& path) {
  auto rec = read_record(path, "ShutdownRequest");
  if (!rec) return fail(rec.error());
  common::RecordReader r(rec->value, "ShutdownRequest", rec->text);
  ShutdownRequest out;
  // Keys are tried in this order, so with several missing the error names the first.
  for (auto [key, field] : {std::pair{"requestId", &out.request_id}, std::pair{"requestedAt", &out.requested_at},
                            std::pair{"actorUserId", &out.actor_user_id}, std::pair{"familyId", &out.family_id},
                            std::pair{"reason", &out.reason}}) {
    auto v = r.required_string(key);
    if (!v) return fail(v.error());
    *field = std::move(*v);
  }
  return out;
}

Result<ApplyUpdateRequest> read_apply_update_request(const fs::path& path) {
  auto rec = read_record(path, "ApplyUpdateRequest");
  if (!rec) return fail(rec.error());
  common::RecordReader r(rec->value, "ApplyUpdateRequest", rec->text);
  ApplyUpdateRequest out;
  for (auto [key, field] :
       {std::pair{"mode", &out.mode}, std::pair{"archivePath", &out.archive_path},
        std::pair{"targetVersion", &out.target_version}, std::pair{"requestedAt", &out.requested_at}}) {
    auto v = r.required_string(key);
    if (!v) return fail(v.error());
    *field = std::move(*v);
  }
  auto pid = r.optional_u64("supervisorPid");
  if (!pid) return fail(pid.error());
  // `*pid` is the optional and `**pid` the number. The range check must come before the cast,
  // which would turn 4294967296 into 0.
  if (*pid) {
    if (**pid > UINT32_MAX) return fail(r.error("invalid value for `supervisorPid`: above 4294967295"));
    out.supervisor_pid = static_cast<std::uint32_t>(**pid);
  }
  return out;
}

std::string restart_notice(const RestartRequest& r) {
  std::string target = r.target_version ? "Some(" + debug_quoted(*r.target_version) + ")" : "None";
  return fmt::format("runtime restart requested: reason={}, target={}, requested_at={}", r.reason, target,
                     r.requested_at);
}

std::string shutdown_notice(const ShutdownRequest& r) {
  return fmt::format("runtime shutdown requested: request_id={}, reason={}, requested_at={}, actor={}", r.request_id,
                     r.reason, r.requested_at, r.actor_user_id);
}

fs::path failed_request_path(const fs::path& request) {
  fs::path out = request;
  // Only the last extension is replaced and the dot is added: apply-update.json becomes
  // apply-update.failed.json.
  out.replace_extension("failed.json");
  return out;
}

void move_to_failed(const fs::path& request) {
  std::error_code ec;
  // The error_code overload reports failure without throwing, and a link is renamed itself, not
  // its target.
  fs::rename(request, failed_request_path(request), ec);
}

}  // namespace pellora::supervisor
