/*
 * Runs a WebSocket server on its own thread, with one io_context that carries its connections. The
 * accept loop starts a session coroutine per connection; a session records the upgrade request,
 * refuses or accepts it, then collects messages until a read fails. Test-thread calls that send or
 * close are posted to that loop, so streams are used from one thread. The recorded state is
 * guarded by a mutex, and waiting calls sleep on a condition variable that sessions notify after
 * recording.
 */
#include "test_vision_core.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace pellora::vision::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using WsStream = websocket::stream<beast::tcp_stream>;

struct TestVisionCore::Impl {
  asio::io_context loop{1};
  tcp::acceptor acceptor{loop};
  std::thread thread;

  // Guards the fields below, which the loop and test threads share. Sessions release it before
  // every co_await, so a suspended coroutine never holds it.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool refusing = false;
  std::vector<UpgradeRequest> upgrades;
  std::vector<nlohmann::json> messages;
  // Replaced by each newly accepted connection; earlier sessions keep their own reference and go
  // on reading.
  std::shared_ptr<WsStream> current;
  std::size_t pongs = 0;

  asio::awaitable<void> session(tcp::socket socket) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    boost::system::error_code ec;
    beast::tcp_stream stream(std::move(socket));
    co_await http::async_read(stream, buffer, request, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    bool refuse;
    {
      // The flag is read and the request recorded under one lock. The accepted field holds this
      // decision, made before the handshake runs, so a recorded upgrade does not mean that current
      // is set yet.
      std::lock_guard lock(mutex);
      refuse = refusing;
      upgrades.push_back({std::string(request.target()), std::string(request[http::field::authorization]), !refuse});
    }
    changed.notify_all();
    if (refuse) {
      http::response<http::string_body> response(http::status::unauthorized, request.version());
      response.set(http::field::connection, "close");
      response.prepare_payload();
      co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, ec));
      stream.socket().shutdown(tcp::socket::shutdown_both, ec);
      co_return;
    }
    auto ws = std::make_shared<WsStream>(std::move(stream));
    co_await ws->async_accept(request, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    // Beast calls this from inside a read, so pongs are counted only while the loop below keeps
    // reading.
    ws->control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind != websocket::frame_type::pong) return;
      {
        std::lock_guard lock(mutex);
        ++pongs;
      }
      changed.notify_all();
    });
    {
      std::lock_guard lock(mutex);
      current = ws;
    }
    for (;;) {
      beast::flat_buffer message;
      co_await ws->async_read(message, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) break;
      {
        std::lock_guard lock(mutex);
        // With exceptions turned off, text that is not JSON is stored as a discarded value and
        // still counts as a message.
        messages.push_back(nlohmann::json::parse(beast::buffers_to_string(message.data()), nullptr, false));
      }
      changed.notify_all();
    }
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      boost::system::error_code ec;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
      // Closing the acceptor makes the pending accept fail, which ends the loop.
      if (ec) co_return;
      asio::co_spawn(loop, session(std::move(socket)), asio::detached);
    }
  }
};

TestVisionCore::TestVisionCore(unsigned short port) : impl_(std::make_unique<Impl>()) {
  // Binding finishes before the constructor returns, so port() can report the number chosen for
  // port 0. The accept loop is spawned before the thread starts; otherwise run() could find no
  // work and return at once.
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  asio::co_spawn(impl_->loop, impl_->accept_loop(), asio::detached);
  impl_->thread = std::thread([this] { impl_->loop.run(); });
}

TestVisionCore::~TestVisionCore() {
  // Closing happens on the loop thread, where current is also written, so it is read here without
  // the lock. The join must come before impl_ is destroyed, since the loop still uses it.
  asio::post(impl_->loop, [this] {
    boost::system::error_code ec;
    impl_->acceptor.close(ec);
    if (impl_->current) beast::get_lowest_layer(*impl_->current).close();
    impl_->loop.stop();
  });
  impl_->thread.join();
}

unsigned short TestVisionCore::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string TestVisionCore::address(const std::string& path) const {
  return "ws://127.0.0.1:" + std::to_string(port()) + path;
}

void TestVisionCore::set_refusing(bool refusing) {
  std::lock_guard lock(impl_->mutex);
  impl_->refusing = refusing;
}

std::vector<UpgradeRequest> TestVisionCore::upgrades() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->upgrades;
}

std::vector<nlohmann::json> TestVisionCore::messages() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->messages;
}

void TestVisionCore::send(const std::string& text) {
  std::promise<void> done;
  // Capturing done by reference works because the caller waits below until the handler has set it.
  // With no current connection the text is dropped silently.
  asio::post(impl_->loop, [this, text, &done] {
    std::shared_ptr<WsStream> ws;
    {
      std::lock_guard lock(impl_->mutex);
      ws = impl_->current;
    }
    if (ws) {
      boost::system::error_code ec;
      ws->text(true);
      ws->write(asio::buffer(text), ec);
    }
    done.set_value();
  });
  done.get_future().wait();
}

bool TestVisionCore::round_trip(std::chrono::milliseconds limit) {
  // The count is taken before the ping goes out, so a quick pong cannot be missed: with 2 pongs so
  // far, the wait ends at 3.
  std::size_t before;
  {
    std::lock_guard lock(impl_->mutex);
    before = impl_->pongs;
  }
  std::promise<bool> sent;
  asio::post(impl_->loop, [this, &sent] {
    std::shared_ptr<WsStream> ws;
    {
      std::lock_guard lock(impl_->mutex);
      ws = impl_->current;
    }
    boost::system::error_code ec;
    if (ws) ws->ping({}, ec);
    sent.set_value(ws && !ec);
  });
  // Without a connection, or when the ping fails, this returns false at once instead of using up
  // the limit.
  if (!sent.get_future().get()) return false;
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, limit, [&] { return impl_->pongs > before; });
}

void TestVisionCore::close_current(unsigned short code, const std::string& reason) {
  // Returns without waiting for the close. Clearing current makes a later send or second close do
  // nothing until a new connection arrives, and the completion handler holds the stream until the
  // close ends.
  asio::post(impl_->loop, [this, code, reason] {
    std::shared_ptr<WsStream> ws;
    {
      std::lock_guard lock(impl_->mutex);
      ws = std::exchange(impl_->current, nullptr);
    }
    if (ws)
      ws->async_close(websocket::close_reason(static_cast<websocket::close_code>(code), reason),
                      [ws](boost::system::error_code) {});
  });
}

bool TestVisionCore::wait_messages(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(impl_->mutex);
  // The count is a total since construction, over all connections. After 3 messages, waiting for 3
  // returns at once; pass 4 to wait for another. On timeout the result is false.
  return impl_->changed.wait_for(lock, limit, [&] { return impl_->messages.size() >= count; });
}

bool TestVisionCore::wait_upgrades(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, limit, [&] { return impl_->upgrades.size() >= count; });
}

}  // namespace pellora::vision::testing
