#include "log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "numeric_settings.h"
#include "pellora/common/atomic_file.h"
#include "pellora/common/env.h"
#include "pellora/common/unique_fd.h"
#include "pellora/common/utf8.h"
#include "startup/env_files.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;
using common::Json;
using common::UniqueFd;

namespace {

std::mutex g_log_dir_mutex;
std::optional<fs::path> g_log_dir;  // the set-once LOG_DIR_CELL
std::mutex g_log_lock;              // LOG_LOCK

// Appends `text` as a JSON string: quotation mark, reverse solidus and control characters escaped,
// everything else as UTF-8 (invalid bytes become U+FFFD).
void append_json_string(std::string& out, std::string_view text) {
  std::string repaired;
  if (!common::is_valid_utf8(text)) {
    repaired = common::utf8_lossy(text);
    text = repaired;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text.substr(run));
  out.push_back('"');
}

// One record in its fixed key order (which is the byte-wise sorted order); `fields` must be an object.
std::string format_record(std::string_view component, const Json& fields, std::string_view message, std::uint32_t pid,
                          const std::string_view* runtime_instance_id, std::string_view severity,
                          std::string_view stream, std::string_view timestamp) {
  std::string out;
  out.reserve(160 + message.size());
  out += "{\"component\":";
  append_json_string(out, component);
  out += ",\"fields\":";
  auto fields_text = fields.empty() ? common::Result<std::string>("{}")
                                    : common::dump_json(fields, -1, Json::error_handler_t::replace);
  // Fields too deep to write are left out rather than risking the writer's recursion.
  out += fields_text ? *fields_text : "{}";
  out += ",\"message\":";
  append_json_string(out, message);
  out += ",\"pid\":";
  out += std::to_string(pid);
  out += ",\"runtimeInstanceId\":";
  if (runtime_instance_id) append_json_string(out, *runtime_instance_id);
  else out += "null";
  out += ",\"severity\":";
  append_json_string(out, severity);
  out += ",\"stream\":";
  append_json_string(out, stream);
  out += ",\"timestamp\":";
  append_json_string(out, timestamp);
  out.push_back('}');
  return out;
}

std::string file_name_for(std::string_view component, std::string_view stream) {
  return std::string(component) + (stream == "stderr" ? ".err.log.jsonl" : ".log.jsonl");
}

std::uint64_t size_or_zero(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

UniqueFd open_append(const fs::path& p) {
  return UniqueFd(::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(SupervisorError::from_errno(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string now_text(const common::WallClock& clock) {
  return common::format_rfc3339(clock(), common::UtcSuffix::PlusZero);
}

}  // namespace

LogSettings log_settings_from_env() { return {number_setting(kLogMaxBytes), number_setting(kLogMaxFiles)}; }

std::uint32_t own_pid() { return static_cast<std::uint32_t>(::getpid()); }

void set_log_dir(const fs::path& dir) {
  std::lock_guard lock(g_log_dir_mutex);
  if (!g_log_dir) g_log_dir = dir;
}

std::optional<fs::path> resolve_log_dir() {
  {
    std::lock_guard lock(g_log_dir_mutex);
    if (g_log_dir) return g_log_dir;
  }
  if (auto v = common::env_raw_with_legacy("PELLORA_LOG_DIR")) return fs::path(*v);
  if (auto root = locate_install_root()) return *root / "logs";
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (ec) return std::nullopt;
  return cwd / "logs";
}

void log_event(std::string_view stream, std::string_view severity, std::string_view message, Json fields) {
  auto folder = resolve_log_dir();
  if (!folder) return;
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return;
  std::string name = file_name_for("supervisor", stream);
  if (!fields.is_object()) fields = Json::object();
  std::string line = format_record("supervisor", fields, message, own_pid(), nullptr, severity, stream,
                                   now_text(common::system_now));
  line.push_back('\n');

  LogSettings settings = log_settings_from_env();  // may log a capped setting itself: before the lock
  std::lock_guard lock(g_log_lock);
  fs::path file = *folder / name;
  if (size_or_zero(file) >= settings.max_bytes) (void)rotate_log_file(*folder, name, settings.max_files);
  UniqueFd fd = open_append(file);
  if (fd) (void)write_all(fd.get(), line);
}

Status rotate_log_file(const fs::path& folder, std::string_view name, std::uint64_t max_files) {
  fs::path base = folder / std::string(name);
  if (!common::path_exists(base)) return {};
  std::uint64_t n = std::clamp<std::uint64_t>(max_files, 1, kLogMaxFiles.limit);
  auto generation = [&](std::uint64_t i) { return fs::path(base.string() + "." + std::to_string(i)); };
  if (common::path_exists(generation(n))) ::unlink(generation(n).c_str());
  for (std::uint64_t i = n - 1; i >= 1; --i) {
    if (common::path_exists(generation(i)) && ::rename(generation(i).c_str(), generation(i + 1).c_str()) != 0) {
      return fail(SupervisorError::from_errno(errno));
    }
  }
  if (::rename(base.c_str(), generation(1).c_str()) != 0) return fail(SupervisorError::from_errno(errno));
  UniqueFd fd = open_append(base);
  if (!fd) return fail(SupervisorError::from_errno(errno));
  return {};
}

void rotate_oversized_logs(const fs::path& folder, const LogSettings& settings) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    std::string name = common::utf8_lossy(it->path().filename().string());
    if (name.size() < 4) continue;
    bool candidate = name.ends_with(".log.jsonl") ||
                     (name.ends_with(".log") && name.find(".log.jsonl") == std::string::npos);
    if (!candidate) continue;
    if (size_or_zero(it->path()) >= settings.max_bytes) {
      (void)rotate_log_file(folder, it->path().filename().string(), settings.max_files);
    }
  }
}

namespace {

// Takes the first present key of a pair out of the object.
std::optional<Json> take_first(Json& obj, const char* preferred, const char* other) {
  for (const char* key : {preferred, other}) {
    auto it = obj.find(key);
    if (it != obj.end()) {
      Json v = std::move(*it);
      obj.erase(it);
      return v;
    }
  }
  return std::nullopt;
}

std::string map_severity(const std::optional<Json>& value, std::string_view stream) {
  std::string fallback = stream == "stderr" ? "error" : "info";
  if (!value || !value->is_string()) return fallback;
  std::string s = common::ascii_lower(value->get<std::string>());
  if (s == "info" || s == "warn" || s == "debug" || s == "error") return s;
  if (s == "warning") return "warn";
  return fallback;
}

std::string child_record(std::string_view line, std::string_view component, std::string_view stream,
                         std::string_view runtime_instance_id, std::uint32_t pid, const common::WallClock& clock,
                         bool truncated) {
  std::string timestamp;
  std::string severity = stream == "stderr" ? "error" : "info";
  std::string message(line);
  Json fields = Json::object();

  // Only a line whose first non-blank character opens an object can give anything but the defaults.
  auto first = line.find_first_not_of(" \t\n\r");
  bool maybe_object = first != std::string_view::npos && line[first] == '{';
  // A line nested deeper than the reader's limit counts as no JSON: it is logged as plain text.
  auto parsed_line = maybe_object ? common::parse_json_lenient(line) : common::Result<Json>(Json());
  if (parsed_line && parsed_line->is_object()) {
    Json& parsed = *parsed_line;
    if (auto t = take_first(parsed, "timestamp", "time"); t && t->is_string()) timestamp = t->get<std::string>();
    else timestamp = now_text(clock);
    severity = map_severity(take_first(parsed, "severity", "level"), stream);
    if (auto m = take_first(parsed, "message", "msg"); m && m->is_string()) message = m->get<std::string>();
    for (const char* key : {"component", "stream", "runtimeInstanceId", "pid"}) parsed.erase(key);
    fields = std::move(parsed);
  } else {
    timestamp = now_text(clock);
  }
  if (truncated) fields["truncated"] = true;
  return format_record(component, fields, message, pid, &runtime_instance_id, severity, stream, timestamp);
}

}  // namespace

std::string normalize_child_log_line(std::string_view line, std::string_view component, std::string_view stream,
                                     std::string_view runtime_instance_id, std::uint32_t pid,
                                     const common::WallClock& clock) {
  return child_record(line, component, stream, runtime_instance_id, pid, clock, false);
}

namespace {

// Cuts an over-long line back to a whole UTF-8 character at or before `limit`.
std::size_t utf8_cut(std::string_view s, std::size_t limit) {
  std::size_t cut = std::min(limit, s.size());
  while (cut > 0 && cut < s.size() && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

class Pump {
 public:
  Pump(const PumpTarget& t) : t_(t), name_(file_name_for(t.component, t.stream)), path_(t.log_folder / name_) {}

  Status open() {
    std::error_code ec;
    fs::create_directories(t_.log_folder, ec);
    if (ec) return fail(SupervisorError::from_error_code(ec));
    fd_ = open_append(path_);
    if (!fd_) return fail(SupervisorError::from_errno(errno));
    size_ = size_or_zero(path_);
    return {};
  }

  // One line without its line feed (and without a carriage return right before it).
  Status write_line(std::string_view line, bool truncated) {
    if (!common::is_valid_utf8(line)) return fail(SupervisorError::io("stream did not contain valid UTF-8"));
    if (common::is_blank(line)) return {};
    if (size_ >= t_.settings.max_bytes) {
      if (auto s = flush(); !s) return s;
      fd_.reset();
      if (auto s = rotate_log_file(t_.log_folder, name_, t_.settings.max_files); !s) return s;
      fd_ = open_append(path_);
      if (!fd_) return fail(SupervisorError::from_errno(errno));
      size_ = 0;
    }
    // A cut line says so in its record instead of being silently shortened.
    std::string record = child_record(line, t_.component, t_.stream, t_.runtime_instance_id, t_.pid, common::system_now,
                                      truncated);

    record.push_back('\n');
    pending_ += record;
    size_ += record.size();
    if (pending_.size() >= kFlushBytes) return flush();
    return {};
  }

  // Writes the records gathered so far. Called before the pump waits on the pipe again, so a record
  // never sits in memory while the child is quiet.
  Status flush() {
    if (pending_.empty()) return {};
    auto s = write_all(fd_.get(), pending_);
    pending_.clear();
    return s;
  }

 private:
  const PumpTarget& t_;
  std::string name_;
  fs::path path_;
  static constexpr std::size_t kFlushBytes = std::size_t{64} * 1024;
  UniqueFd fd_;
  std::uint64_t size_ = 0;
  std::string pending_;
};

// Waits until the pipe has data (true) or the stop pipe is readable or closed (false).
bool wait_for_data(int pipe_fd, int stop_fd) {
  pollfd fds[2] = {{pipe_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  for (;;) {
    int r = ::poll(fds, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return true;  // let the read report it
    if (fds[0].revents != 0) return true;
    if (fds[1].revents != 0) return false;
  }
}

}  // namespace

Status pump_child_output(const PumpTarget& target, int pipe_fd, int stop_fd) {
  UniqueFd pipe(pipe_fd);
  Pump pump(target);
  if (auto s = pump.open(); !s) return s;

  std::string line;
  bool overflowed = false;  // the current line passed the cap; drop bytes until its end
  auto finish_line = [&]() -> Status {
    std::string_view view(line);
    if (!overflowed && view.ends_with('\r')) view.remove_suffix(1);
    auto s = pump.write_line(view, overflowed);
    line.clear();
    overflowed = false;
    if (!s) (void)pump.flush();  // the lines before the bad one are still logged
    return s;
  };

  bool stopping = false;
  std::size_t drained = 0;
  char buf[8192];
  for (;;) {
    if (auto s = pump.flush(); !s) return s;
    if (stop_fd >= 0 && !stopping && !wait_for_data(pipe.get(), stop_fd)) {
      // Only what is in the pipe now is read; a writer that kept it open is not waited for.
      stopping = true;
      ::fcntl(pipe.get(), F_SETFL, ::fcntl(pipe.get(), F_GETFL) | O_NONBLOCK);
    }
    if (stopping && drained >= kMaxDrainBytes) break;
    ssize_t n = ::read(pipe.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (stopping && errno == EAGAIN) break;
      return fail(SupervisorError::from_errno(errno));
    }
    if (n == 0) break;
    if (stopping) drained += static_cast<std::size_t>(n);
    std::string_view chunk(buf, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      auto nl = chunk.find('\n');
      std::string_view part = chunk.substr(0, nl);
      if (!overflowed) {
        line.append(part);
        if (line.size() > kMaxChildLineBytes) {
          line.resize(utf8_cut(line, kMaxChildLineBytes));
          overflowed = true;
        }
      }
      if (nl == std::string_view::npos) break;
      if (auto s = finish_line(); !s) return s;
      chunk.remove_prefix(nl + 1);
    }
  }
  if (!line.empty() || overflowed) {
    if (auto s = finish_line(); !s) return s;
  }
  return pump.flush();
}

void start_pump_thread(PumpTarget target, int pipe_fd, UniqueFd stop_fd) {
  // A second handle on the pipe: after a failed pump the rest of the stream is read and dropped, so
  // the child is not killed by SIGPIPE on its next write (a closed pipe's reader would do that here).
  UniqueFd drain(::fcntl(pipe_fd, F_DUPFD_CLOEXEC, 0));
  std::thread([target = std::move(target), pipe_fd, drain = std::move(drain), stop = std::move(stop_fd)] {
    if (auto s = pump_child_output(target, pipe_fd, stop.get()); !s) {
      std::fprintf(stderr, "failed to write %s %s log: %s\n", target.component.c_str(), target.stream.c_str(),
                   s.error().text.c_str());
      char buf[8192];
      while (drain && (!stop || wait_for_data(drain.get(), stop.get()))) {
        ssize_t n = ::read(drain.get(), buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
      }
    }
  }).detach();
}

}  // namespace pellora::supervisor
