// Small pieces for the sidecar's one event loop (Boost.Asio coroutines): a one-shot event, the
// loop's clock, and a lock that keeps sends whole.
#pragma once

#include <chrono>
#include <deque>
#include <exception>
#include <vector>

#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/awaitable.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace pellora::vision {

namespace asio = boost::asio;

// Thrown when the program is being stopped: the reconnect loop does not catch it.
struct Cancelled : std::exception {
  const char* what() const noexcept override { return "cancelled"; }
};

// Set once; every waiter resumes once it is set.
class AsyncEvent {
 public:
  explicit AsyncEvent(const asio::any_io_executor& executor)
      : timer_(executor, asio::steady_timer::time_point::max()) {}
  void set() {
    set_ = true;
    timer_.cancel();
    for (auto* timed : timed_) timed->cancel();
  }
  bool is_set() const { return set_; }
  asio::awaitable<void> wait() {
    while (!set_) {
      boost::system::error_code ec;
      co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
  }
  // Waits until the event is set or `timeout` has passed, whichever comes first; throws Cancelled
  // when the wait is cancelled otherwise.
  asio::awaitable<void> wait_for(std::chrono::steady_clock::duration timeout) {
    if (set_) co_return;
    asio::steady_timer timer(co_await asio::this_coro::executor, timeout);
    timed_.push_back(&timer);
    boost::system::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    std::erase(timed_, &timer);
    if (ec && !set_) throw Cancelled();
  }

 private:
  asio::steady_timer timer_;
  bool set_ = false;
  std::vector<asio::steady_timer*> timed_;
};

// The monotonic clock of the vision loop and its pauses. Tests drive their own.
class LoopClock {
 public:
  virtual ~LoopClock() = default;
  // Seconds on a monotonic clock.
  virtual double now() = 0;
  // Waits `seconds` (at least a turn of the event loop), or less when `wake` is given and is set
  // meanwhile (or already); throws Cancelled when the program stops.
  virtual asio::awaitable<void> pause(double seconds, AsyncEvent* wake = nullptr) = 0;
};

// The real clock: std::chrono::steady_clock and Asio timers.
class SteadyLoopClock final : public LoopClock {
 public:
  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  asio::awaitable<void> pause(double seconds, AsyncEvent* wake = nullptr) override {
    auto duration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    if (wake) {
      co_await wake->wait_for(duration);
      co_return;
    }
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    boost::system::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) throw Cancelled();
  }
};

// A lock for coroutines on one thread: lock() waits until no other holder is left.
class AsyncLock {
 public:
  asio::awaitable<void> lock() {
    while (locked_) {
      auto executor = co_await asio::this_coro::executor;
      asio::steady_timer wake(executor, asio::steady_timer::time_point::max());
      waiters_.push_back(&wake);
      boost::system::error_code ec;
      co_await wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      std::erase(waiters_, &wake);
    }
    locked_ = true;
  }
  void unlock() {
    locked_ = false;
    if (!waiters_.empty()) waiters_.front()->cancel();
  }

 private:
  bool locked_ = false;
  std::deque<asio::steady_timer*> waiters_;
};

}  // namespace pellora::vision
