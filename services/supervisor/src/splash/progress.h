// Start-up progress: texts and percentages sent from the main thread to the splash thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pellora::supervisor {

struct BootstrapProgress {
  std::string text;
  std::uint32_t percent = 0;  // at most 100
  bool done = false;          // true only for the final message
};

// An unbounded queue shared by one sender and one receiver. Sends never block; a send after the
// receiver is gone is dropped, and the receiver sees the channel closed once the sender is gone.
class ProgressChannel {
 public:
  bool send(BootstrapProgress message);
  enum class RecvStatus { Message, Timeout, Closed };
  // Waits up to `timeout` (forever when nullopt) for a message.
  RecvStatus receive(BootstrapProgress& out, std::optional<std::chrono::milliseconds> timeout);
  void close_sender();
  void close_receiver();
  // Waits up to `timeout` for the receiver to be gone; true once it is.
  bool wait_receiver_closed(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<BootstrapProgress> queue_;
  bool sender_open_ = true;
  bool receiver_open_ = true;
};

// The main thread's end. Destroying it closes the channel, so the splash closes too.
class ProgressSender {
 public:
  explicit ProgressSender(std::shared_ptr<ProgressChannel> channel) : channel_(std::move(channel)) {}
  ProgressSender(ProgressSender&&) = default;
  ProgressSender& operator=(ProgressSender&&) = default;
  ~ProgressSender() {
    if (channel_) channel_->close_sender();
  }
  void send(BootstrapProgress message) const {
    if (channel_) channel_->send(std::move(message));
  }
  // Waits up to `timeout` for the splash thread to let go of its end (its window is closed by
  // then); true once it has.
  [[nodiscard]] bool wait_for_window_end(std::chrono::milliseconds timeout) const {
    return !channel_ || channel_->wait_receiver_closed(timeout);
  }

 private:
  std::shared_ptr<ProgressChannel> channel_;
};

// The splash thread's end. Destroying it makes later sends fail (they are ignored).
class ProgressReceiver {
 public:
  explicit ProgressReceiver(std::shared_ptr<ProgressChannel> channel) : channel_(std::move(channel)) {}
  ProgressReceiver(ProgressReceiver&&) = default;
  ~ProgressReceiver() {
    if (channel_) channel_->close_receiver();
  }
  ProgressChannel::RecvStatus receive(BootstrapProgress& out, std::optional<std::chrono::milliseconds> timeout) {
    return channel_->receive(out, timeout);
  }

 private:
  std::shared_ptr<ProgressChannel> channel_;
};

struct ProgressPair {
  ProgressSender sender;
  ProgressReceiver receiver;
};
ProgressPair make_progress_channel();

// Logs "bootstrap progress {p}% {text}" and sends the step (percent clamped to 100).
void bootstrap_progress(const ProgressSender& sender, std::string_view text, std::uint32_t percent);
// The same for a text composed at run time.
void bootstrap_progress_owned(const ProgressSender& sender, std::string text, std::uint32_t percent);
// Logs "bootstrap finished {text}" and sends the final message at 100 %.
void bootstrap_finish(const ProgressSender& sender, std::string_view text);

// The body of the splash thread: shows the window when a display can be opened, else drains the
// channel until the final message or its close.
void bootstrap_thread_start(ProgressReceiver receiver);

// The no-window path: receives and discards messages until one is final or the channel closes.
void drain_progress(ProgressReceiver& receiver);

}  // namespace pellora::supervisor
