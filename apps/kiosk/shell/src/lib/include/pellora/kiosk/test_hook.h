// Observation points for the window tests and benchmarks, off unless their variables are set.
// PELLORA_KIOSK_TEST_EVENTS=<file>: one line per event is appended ("invoke <name> ok", ...).
// PELLORA_KIOSK_TEST_SCRIPT=<file>: the body of an async function run in the page after every
// finished load; its JSON result is recorded as the event "script-result <json>" ("script-error <text>").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellora::kiosk {

class TestHook {
 public:
  static TestHook from_env();

  bool enabled() const { return !events_file_.empty(); }
  // Appends one line; does nothing when no events file is configured.
  void event(std::string_view line) const;
  // The script body, when a script file is configured and readable.
  const std::optional<std::string>& script() const { return script_; }

 private:
  std::string events_file_;
  std::optional<std::string> script_;
};

}  // namespace pellora::kiosk
