// Helpers for the sidecar's tests: a clean settings environment, captured output lines, running a
// coroutine to its end, a driven loop clock, recorded events and a scripted command stream.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "log.h"
#include "support/scratch.h"
#include "vision_run.h"

extern char** environ;

namespace pellora::vision::testing {

using pellora::testing::ScopedEnv;
using pellora::testing::ScratchDir;
using pellora::testing::write_text;

// For the scope: every PELLORA_ and VESSA_ variable unset, the working folder a fresh scratch folder
// (so no .env of the machine is found), and the given variables set.
class CleanVisionEnv {
 public:
  CleanVisionEnv(std::initializer_list<std::pair<std::string, std::string>> vars = {}) {
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry(*e);
      auto eq = entry.find('=');
      std::string name = entry.substr(0, eq);
      if (name.starts_with("PELLORA_") || name.starts_with("VESSA_")) saved_.emplace_back(name, entry.substr(eq + 1));
    }
    for (const auto& [name, value] : saved_) ::unsetenv(name.c_str());
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.path());
    set(std::vector<std::pair<std::string, std::string>>(vars));
  }
  ~CleanVisionEnv() {
    std::filesystem::current_path(old_cwd_);
    // Whatever the test or the code under test set (a .env file, say) goes.
    std::vector<std::string> now_set;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry(*e);
      std::string name = entry.substr(0, entry.find('='));
      if (name.starts_with("PELLORA_") || name.starts_with("VESSA_")) now_set.push_back(name);
    }
    for (const auto& name : now_set) ::unsetenv(name.c_str());
    for (const auto& name : added_) ::unsetenv(name.c_str());
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  void set(const std::vector<std::pair<std::string, std::string>>& vars) {
    for (const auto& [name, value] : vars) {
      ::setenv(name.c_str(), value.c_str(), 1);
      added_.push_back(name);
    }
  }
  // Also restores these names, which are not PELLORA_ or VESSA_ variables, at the end.
  void forget(const std::string& name) { added_.push_back(name); }
  const std::filesystem::path& dir() const { return scratch_.path(); }

 private:
  ScratchDir scratch_;
  std::filesystem::path old_cwd_;
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<std::string> added_;
};

// Collects every output line (log lines and standard-output events) as parsed JSON.
class CapturedLines {
 public:
  CapturedLines() : sink_([this](std::string_view line) { lines_.emplace_back(line); }) {}
  const std::vector<std::string>& raw() const { return lines_; }
  std::vector<Json> json() const {
    std::vector<Json> out;
    out.reserve(lines_.size());
    for (const auto& l : lines_) out.push_back(Json::parse(l));
    return out;
  }
  // The log lines (those with a "message") with that message.
  std::vector<Json> logs(std::string_view message) const {
    std::vector<Json> out;
    for (const auto& j : json()) {
      if (j.contains("message") && j["message"] == message) out.push_back(j);
    }
    return out;
  }

 private:
  std::vector<std::string> lines_;
  ScopedLineSink sink_;
};

// Runs a coroutine on a fresh one-thread loop until it ends; rethrows what it threw.
template <typename T>
T run_to_end(asio::awaitable<T> work) {
  asio::io_context loop(1);
  std::optional<T> result;
  std::exception_ptr error;
  asio::co_spawn(loop, std::move(work), [&](const std::exception_ptr& e, T value) {
    error = e;
    if (!e) result = std::move(value);
  });
  loop.run();
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

inline void run_to_end(asio::awaitable<void> work) {
  asio::io_context loop(1);
  std::exception_ptr error;
  asio::co_spawn(loop, std::move(work), [&](const std::exception_ptr& e) { error = e; });
  loop.run();
  if (error) std::rethrow_exception(error);
}

// Fake monotonic time: each pause advances it by the requested seconds at once, gives every other
// task of the loop a few turns, then calls the hook (which may throw Cancelled to end the run). A
// pause ends this soon whether or not it is woken.
class DrivenClock final : public LoopClock {
 public:
  double now() override { return now_; }
  asio::awaitable<void> pause(double seconds, AsyncEvent* /*wake*/ = nullptr) override {
    pauses.push_back(seconds);
    now_ += seconds;
    for (int i = 0; i < 8; ++i) co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    if (on_pause) on_pause(pauses.size());
    for (int i = 0; i < 8; ++i) co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    if (stop_after && pauses.size() >= *stop_after) throw Cancelled();
  }
  std::vector<double> pauses;
  // Called with the number of pauses so far.
  std::function<void(std::size_t)> on_pause;
  std::optional<std::size_t> stop_after;

 private:
  double now_ = 1000.0;
};

struct SentEvent {
  std::string type;
  Json payload;
  double at = 0;        // the driven clock's time when it was sent
  std::string ordered;  // the payload as sent, keys in their order
};

// A SendEvent that records events (with the clock's time), failing from the `fail_from`-th on.
class RecordingSender {
 public:
  explicit RecordingSender(LoopClock* clock = nullptr) : clock_(clock) {}
  SendEvent sender() {
    return [this](std::string type, OrderedJson payload) { return record(std::move(type), std::move(payload)); };
  }
  std::vector<SentEvent> events;
  std::optional<std::size_t> fail_from;
  std::vector<std::string> types() const {
    std::vector<std::string> out;
    out.reserve(events.size());
    for (const auto& e : events) out.push_back(e.type);
    return out;
  }
  std::vector<SentEvent> of_type(std::string_view type) const {
    std::vector<SentEvent> out;
    for (const auto& e : events) {
      if (e.type == type) out.push_back(e);
    }
    return out;
  }

 private:
  asio::awaitable<Status> record(std::string type, OrderedJson payload) {
    if (fail_from && events.size() + 1 >= *fail_from) {
      co_return common::fail(common::Error::io("connection closed"));
    }
    std::string text = payload.dump();
    events.push_back({std::move(type), Json::parse(text), clock_ ? clock_->now() : 0, text});
    co_return Status{};
  }
  LoopClock* clock_;
};

// A command stream fed by the test: push() commands, end() or fail() it.
class ScriptedCommands final : public CommandSource {
 public:
  void push(VisionCommand command) {
    queue_.push_back(std::move(command));
    wake();
  }
  void push_text(std::string_view text) {
    auto parsed = parse_command_text(text);
    if (parsed) push(std::move(*parsed));
  }
  void end() {
    ended_ = true;
    wake();
  }
  void fail(std::string text) {
    failure_ = std::move(text);
    wake();
  }
  bool stopped() const { return stopped_; }

  asio::awaitable<common::Result<std::optional<VisionCommand>>> next_command() override {
    for (;;) {
      if (!queue_.empty()) {
        VisionCommand c = std::move(queue_.front());
        queue_.pop_front();
        co_return std::optional<VisionCommand>(std::move(c));
      }
      if (failure_) co_return common::fail(common::Error::io(*failure_));
      if (ended_ || stopped_) co_return std::optional<VisionCommand>{};
      auto executor = co_await asio::this_coro::executor;
      asio::steady_timer timer(executor, asio::steady_timer::time_point::max());
      waiting_ = &timer;
      boost::system::error_code ec;
      co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      waiting_ = nullptr;
    }
  }
  asio::awaitable<void> stop_commands() override {
    stopped_ = true;
    wake();
    co_return;
  }

 private:
  void wake() {
    if (waiting_) waiting_->cancel();
  }
  std::deque<VisionCommand> queue_;
  bool ended_ = false;
  bool stopped_ = false;
  std::optional<std::string> failure_;
  asio::steady_timer* waiting_ = nullptr;
};

}  // namespace pellora::vision::testing
