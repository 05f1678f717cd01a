/*
 * Turns SIGINT, SIGTERM and SIGHUP into a store on a shared flag that the rest of the program can
 * watch. Installation works once per process; a second call gets an error.
 */
#include "pellora/platform/stop_signals.h"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace pellora::platform {
namespace {

// Kept alive for the life of the process: the handler may run at any time after registration.
ShutdownFlag g_flag_owner;
// The handler reads this bare pointer and leaves g_flag_owner alone, because a signal handler may
// do very little beyond lock-free atomic work.
std::atomic<std::atomic<bool>*> g_flag{nullptr};
std::atomic<bool> g_registered{false};

void on_stop_signal(int) {
  if (auto* flag = g_flag.load()) flag->store(true);
}

}  // namespace

common::Status install_stop_handler(ShutdownFlag flag) {
  if (g_registered.exchange(true)) {
    return common::fail(common::Error::message("Ctrl-C error: Ctrl-C signal handler already registered"));
  }
  // Set before sigaction, so the first signal already finds the flag.
  g_flag.store(flag.get());
  g_flag_owner = std::move(flag);
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  // Interrupted calls such as read resume instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    if (::sigaction(sig, &sa, nullptr) != 0) {
      return common::fail(
          common::Error::message(fmt::format("Ctrl-C error: Unexpected system error ({})", std::strerror(errno))));
    }
  }
  return {};
}

}  // namespace pellora::platform
