/*
 * Checks an address that should be opened outside the kiosk and starts a program for it.
 * parse_open_url_args has to come first, because launch_opener checks nothing and passes on what
 * it gets. The child is not waited for here: the caller receives its process id and has to reap
 * it.
 */
#include "pellora/kiosk/url_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <cctype>

#include <fmt/format.h>

#include "pellora/common/env.h"
#include "pellora/kiosk/asset_table.h"

extern char** environ;

namespace pellora::kiosk {

using common::Error;
using common::fail;

bool url_in_scope(std::string_view url, std::span<const std::string_view> scope) {
  for (std::string_view pattern : scope) {
    // A star counts only at the end: "mailto:*" accepts "mailto:a", while a star elsewhere is
    // compared as a plain character. Letter case matters.
    if (pattern.ends_with('*')) {
      if (url.starts_with(pattern.substr(0, pattern.size() - 1))) return true;
    } else if (url == pattern) {
      return true;
    }
  }
  return false;
}

// Goes through the query fields one by one: in "mailto:a?subject=x&ATTACH=f" the first name does
// not match, the second becomes "attach" and gives true.
bool mailto_asks_for_attachment(std::string_view url) {
  if (!url.starts_with("mailto:")) return false;
  auto query = url.find('?');
  if (query == std::string_view::npos) return false;
  std::string_view rest = url.substr(query + 1);
  while (!rest.empty()) {
    auto end = rest.find_first_of("&;");
    std::string_view field = rest.substr(0, end);
    // Decoded before lower-casing, so "%41ttach" becomes "Attach" and then "attach".
    std::string name = percent_decode_path(field.substr(0, field.find('=')));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "attach" || name == "attachment") return true;
    // Leaving here matters: npos + 1 wraps to 0, nothing would be removed and the loop would never
    // end.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

common::Result<std::string> parse_open_url_args(const common::Json& payload) {
  if (!payload.is_object()) return fail(Error::message("invalid args for command open_url: expected an object"));
  auto url = payload.find("url");
  if (url == payload.end()) {
    return fail(Error::message("invalid args `url` for command `open_url`: command open_url missing required key url"));
  }
  if (!url->is_string()) {
    return fail(Error::message("invalid args `url` for command `open_url`: invalid type, expected a string"));
  }
  auto with = payload.find("with");
  // An explicit null counts as not given.
  if (with != payload.end() && !with->is_null()) {
    return fail(Error::message("opening an address with a chosen program is not allowed"));
  }
  std::string text = url->get<std::string>();
  // Unsigned, so that the bytes of non-ASCII UTF-8 text are 0x80 and above instead of negative,
  // and pass.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return fail(Error::message("url contains control characters"));
  }
  if (!url_in_scope(text)) return fail(Error::message(fmt::format("url not allowed by the opener scope: {}", text)));
  if (mailto_asks_for_attachment(text)) {
    return fail(Error::message("a mailto: address with an attachment is not allowed"));
  }
  return text;
}

std::string opener_program() {
  auto configured = common::env_raw("PELLORA_OPENER_PROGRAM");
  if (configured && !configured->empty()) return *configured;
  return "xdg-open";
}

common::Result<pid_t> launch_opener(const std::string& program, const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Without these flags the signal settings below have no effect. The new session detaches the
  // child from the shell's terminal.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  // Ignored signals stay ignored across exec, so the child gets the defaults back.
  posix_spawnattr_setsigdefault(&attr, &all);
  std::string arg0 = program;
  std::string arg1 = url;
  // No command shell is involved: the address arrives as one argument, whatever characters it
  // holds.
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = -1;
  // Returns the error number itself and does not report through errno, so rc survives the two
  // clean-up calls.
  int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail(Error::message(fmt::format("failed to start {}: {}", program, Error::from_errno(rc).text)));
  return pid;
}

}  // namespace pellora::kiosk
