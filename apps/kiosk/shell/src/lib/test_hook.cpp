/*
 * Appends events as lines to a file named in the environment and loads a script for the page; with
 * neither variable set it does nothing.
 */
#include "pellora/kiosk/test_hook.h"

#include <fcntl.h>
#include <unistd.h>

#include "pellora/common/atomic_file.h"
#include "pellora/common/env.h"
#include "pellora/common/unique_fd.h"

namespace pellora::kiosk {

TestHook TestHook::from_env() {
  TestHook hook;
  if (auto events = common::env_raw("PELLORA_KIOSK_TEST_EVENTS")) hook.events_file_ = *events;
  if (auto script = common::env_raw("PELLORA_KIOSK_TEST_SCRIPT"); script && !script->empty()) {
    // An unreadable script file leaves the hook without a script and raises no error.
    if (auto text = common::read_file(*script)) hook.script_ = std::move(*text);
  }
  return hook;
}

void TestHook::event(std::string_view line) const {
  if (events_file_.empty()) return;
  common::UniqueFd fd(::open(events_file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  // A failed open drops the event, so the kiosk's own work goes on.
  if (!fd) return;
  std::string text(line);
  text += '\n';
  // One write per line keeps concurrent appends whole.
  [[maybe_unused]] ssize_t n = ::write(fd.get(), text.data(), text.size());
}

}  // namespace pellora::kiosk
