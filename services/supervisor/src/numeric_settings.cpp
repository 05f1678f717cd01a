/*
 * Reads a numeric setting held to its limit and warns when a larger value was asked for. A
 * mutex-guarded map shared by all callers holds the last value reported for each name, so repeated
 * reads of one setting stay quiet.
 */
#include "numeric_settings.h"

#include <map>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "log.h"
#include "pellora/common/env.h"

namespace pellora::supervisor {
namespace {

std::mutex g_reported_mutex;
std::map<std::string, std::uint64_t, std::less<>> g_reported;  // setting name -> value last logged as capped

// True the first time this value of the setting is seen capped.
bool first_report(std::string_view name, std::uint64_t requested) {
  // Held only inside this function: `number_setting` logs after the lock is gone, so a nested read
  // from `log_event` cannot deadlock.
  std::lock_guard lock(g_reported_mutex);
  auto [it, inserted] = g_reported.try_emplace(std::string(name), requested);
  if (inserted) return true;
  if (it->second == requested) return false;
  // Only the latest value is kept: 500, 500, 700 reports the first and the third.
  it->second = requested;
  return true;
}

}  // namespace

std::uint64_t number_setting(const NumberSetting& setting) {
  auto read = common::env_u64_capped(setting.name, setting.fallback, setting.limit);
  if (read.requested && first_report(setting.name, *read.requested)) {
    log_event("stderr", "warn",
              fmt::format("{}={} is above its limit; using {}", setting.name, *read.requested, setting.limit),
              {{"setting", setting.name}, {"requested", *read.requested}, {"limit", setting.limit}});
  }
  return read.value;
}

}  // namespace pellora::supervisor
