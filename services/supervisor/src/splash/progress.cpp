/*
 * Carries start-up steps from one thread to another through a queue guarded by one mutex and one
 * condition variable. The bootstrap functions log a step and queue it; the receiving thread takes
 * the steps in order, to paint or to discard them. Either end marks itself closed in the shared
 * channel, which wakes a thread waiting for the other end.
 */
#include "splash/progress.h"

#include <algorithm>

#include <fmt/format.h>

#include "log.h"
#include "splash/splash_window.h"

namespace pellora::supervisor {

bool ProgressChannel::send(BootstrapProgress message) {
  {
    std::lock_guard lock(mutex_);
    if (!receiver_open_) return false;
    queue_.push_back(std::move(message));
  }
  cv_.notify_one();
  return true;
}

ProgressChannel::RecvStatus ProgressChannel::receive(BootstrapProgress& out,
                                                     std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock lock(mutex_);
  // A closed sender also ends the wait; otherwise a receiver without a timeout would sleep forever
  // once nothing more can arrive.
  auto ready = [&] { return !queue_.empty() || !sender_open_; };
  if (timeout) {
    if (!cv_.wait_for(lock, *timeout, ready)) return RecvStatus::Timeout;
  } else {
    cv_.wait(lock, ready);
  }
  // The queue decides, not the closed flag: steps sent before the close are still delivered, and
  // Closed follows the last one.
  if (queue_.empty()) return RecvStatus::Closed;
  out = std::move(queue_.front());
  queue_.pop_front();
  return RecvStatus::Message;
}

void ProgressChannel::close_sender() {
  {
    std::lock_guard lock(mutex_);
    sender_open_ = false;
  }
  cv_.notify_all();
}

void ProgressChannel::close_receiver() {
  {
    std::lock_guard lock(mutex_);
    receiver_open_ = false;
    queue_.clear();
  }
  // Wakes a thread in wait_receiver_closed, which waits on the same condition variable.
  cv_.notify_all();
}

bool ProgressChannel::wait_receiver_closed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] { return !receiver_open_; });
}

ProgressPair make_progress_channel() {
  auto channel = std::make_shared<ProgressChannel>();
  return {ProgressSender(channel), ProgressReceiver(channel)};
}

void bootstrap_progress(const ProgressSender& sender, std::string_view text, std::uint32_t percent) {
  bootstrap_progress_owned(sender, std::string(text), percent);
}

void bootstrap_progress_owned(const ProgressSender& sender, std::string text, std::uint32_t percent) {
  percent = std::min<std::uint32_t>(percent, 100);
  // Logged before sending, because the send moves the text away.
  log_event("stdout", "info", fmt::format("bootstrap progress {}% {}", percent, text));
  sender.send({std::move(text), percent, false});
}

void bootstrap_finish(const ProgressSender& sender, std::string_view text) {
  log_event("stdout", "info", fmt::format("bootstrap finished {}", text));
  sender.send({std::string(text), 100, true});
}

void drain_progress(ProgressReceiver& receiver) {
  BootstrapProgress message;
  // A sender destroyed without a final message makes receive return Closed, which ends the loop
  // too.
  while (receiver.receive(message, std::nullopt) == ProgressChannel::RecvStatus::Message) {
    if (message.done) return;
  }
}

void bootstrap_thread_start(ProgressReceiver receiver) { run_bootstrap_window(std::move(receiver)); }

}  // namespace pellora::supervisor
