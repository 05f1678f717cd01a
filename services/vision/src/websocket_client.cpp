// The only translation unit with Boost.Beast in the sidecar: it compiles slowly, so nothing else
// includes it.
#include "websocket_client.h"

#include <chrono>
#include <deque>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "address.h"
#include "async_support.h"
#include "log.h"
#include "pellora/common/utf8.h"

namespace pellora::vision {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using common::Error;
using common::fail;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(10);
// Bytes asked of the socket per read while a message comes in.
constexpr std::size_t kReadChunk = std::size_t{64} * 1024;
// Messages read but not yet taken by the command reader: beyond this many bytes further messages are
// refused (a core that floods the socket cannot make the sidecar hold them all).
constexpr std::size_t kMaxWaitingBytes = 4 * kMaxCommandBytes;
// How long a failed send waits for the reading side to tell why the connection ended.
constexpr auto kEndReasonWait = std::chrono::seconds(1);

std::string describe(const boost::system::error_code& ec) { return ec.message(); }

// Why a read ended the connection, in words for the disconnect log line.
std::string read_end_text(const websocket::stream<beast::tcp_stream>& ws, const boost::system::error_code& ec) {
  if (ec == websocket::error::closed) {
    const auto& reason = ws.reason();
    std::string text = fmt::format("connection closed by the core with code {}", static_cast<unsigned>(reason.code));
    if (!reason.reason.empty()) {
      text += fmt::format(" ({})", common::utf8_lossy(std::string_view(reason.reason).substr(0, 123)));
    }
    return text;
  }
  if (ec == beast::error::timeout) return "connection timed out: the core answered no keep-alive ping";
  if (ec == asio::error::eof || ec == http::error::end_of_stream) {
    return "connection ended by the core without a close (end of stream)";
  }
  if (ec == asio::error::connection_reset) return "connection reset by the core";
  if (ec == websocket::error::message_too_big) return "message too big";
  return fmt::format("websocket read failed: {}", describe(ec));
}

asio::awaitable<Result<VisionCommand>> parse_task(std::string text) { co_return parse_command_text(text); }

// Parses one command on `executor`, or on the calling coroutine's executor when there is none.
asio::awaitable<Result<VisionCommand>> parse_on(const std::optional<asio::any_io_executor>& executor,
                                                std::string text) {
  if (!executor) co_return parse_command_text(text);
  co_return co_await asio::co_spawn(*executor, parse_task(std::move(text)), asio::use_awaitable);
}

}  // namespace

struct VisionWebSocketClient::Impl {
  std::string address;
  std::string secret;
  // Where commands are parsed, so that a large template set does not hold frames and health reports;
  // none: on the event loop.
  std::optional<asio::any_io_executor> parse_executor;
  std::optional<websocket::stream<beast::tcp_stream>> ws;
  bool open = false;     // connected, and neither closed by us nor ended by the core
  bool closing = false;  // close() has begun
  AsyncLock write_lock;
  // Messages read and not yet taken, in arrival order, and their bytes.
  std::deque<std::string> inbox;
  std::size_t inbox_bytes = 0;
  // How the reading loop ended, once it has: ok after our own close, else why the connection ended.
  std::optional<common::Status> ended;
  // Set when the reading loop ends.
  std::optional<AsyncEvent> reading_done;
  // The wait of next_command, woken by a message or the end.
  asio::steady_timer* waiting = nullptr;

  void wake() {
    if (waiting) waiting->cancel();
  }
};

namespace {

// Reads one whole message into `text`; a message over kMaxCommandBytes is read to its end and
// dropped, leaving `text` empty and `refused_bytes` its size. Returns the read error, if any.
asio::awaitable<boost::system::error_code> read_message(websocket::stream<beast::tcp_stream>& ws, std::string& text,
                                                        std::size_t& refused_bytes) {
  beast::flat_buffer buffer;
  std::size_t size = 0;
  boost::system::error_code ec;
  do {
    std::size_t n = co_await ws.async_read_some(buffer, kReadChunk, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return ec;
    size += n;
    if (size > kMaxCommandBytes) buffer.consume(buffer.size());
  } while (!ws.is_message_done());
  if (size > kMaxCommandBytes) refused_bytes = size;
  else if (ws.got_text()) text = beast::buffers_to_string(buffer.data());
  co_return ec;
}

// Keeps a read pending on the socket for as long as the connection lasts.
asio::awaitable<void> reading_loop(std::shared_ptr<VisionWebSocketClient::Impl> impl) {
  auto& d = *impl;
  common::Status end;
  for (;;) {
    std::string text;
    std::size_t refused_bytes = 0;
    auto ec = co_await read_message(*d.ws, text, refused_bytes);
    if (ec) {
      if (!d.closing) end = fail(Error::io(read_end_text(*d.ws, ec)));
      break;
    }
    if (refused_bytes == 0 && d.inbox_bytes + text.size() > kMaxWaitingBytes) refused_bytes = text.size();
    if (refused_bytes > 0) {
      log_error("vision command refused",
                OrderedJson{{"reason", "message too big"}, {"bytes", refused_bytes}, {"limit", kMaxCommandBytes}});
      continue;
    }
    if (text.empty()) continue;
    d.inbox_bytes += text.size();
    d.inbox.push_back(std::move(text));
    d.wake();
  }
  d.open = false;
  d.ended = std::move(end);
  d.wake();
  d.reading_done->set();
}

}  // namespace

VisionWebSocketClient::VisionWebSocketClient(std::string address, std::string secret,
                                             std::optional<asio::any_io_executor> parse_executor)
    : impl_(std::make_shared<Impl>()) {
  impl_->address = std::move(address);
  impl_->secret = std::move(secret);
  impl_->parse_executor = std::move(parse_executor);
}

VisionWebSocketClient::~VisionWebSocketClient() {
  // A reading loop still under way ends with the socket; it holds the state until then.
  if (impl_->ws && !impl_->ended) {
    boost::system::error_code ec;
    impl_->closing = true;
    beast::get_lowest_layer(*impl_->ws).socket().close(ec);
  }
}

bool VisionWebSocketClient::is_open() const { return impl_->open; }

asio::awaitable<common::Status> VisionWebSocketClient::connect() {
  auto& d = *impl_;
  auto parsed = parse_ws_address(d.address);
  if (!parsed) co_return fail(parsed.error());
  for (char c : d.secret) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      co_return fail(Error::message("the vision secret holds a line break or control character"));
    }
  }
  auto executor = co_await asio::this_coro::executor;
  boost::system::error_code ec;

  tcp::resolver resolver(executor);
  auto endpoints = co_await resolver.async_resolve(parsed->host, parsed->port,
                                                   asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return fail(Error::io(fmt::format("cannot resolve {}: {}", parsed->host, describe(ec))));

  d.ws.emplace(executor);
  auto& ws = *d.ws;
  beast::get_lowest_layer(ws).expires_after(kConnectTimeout);
  co_await beast::get_lowest_layer(ws).async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    d.ws.reset();
    co_return fail(Error::io(fmt::format("cannot connect to {}: {}", parsed->host_header(), describe(ec))));
  }
  beast::get_lowest_layer(ws).expires_never();

  // Keep-alive pings, so that a core that vanished without a close is noticed.
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = std::chrono::seconds(10);
  timeouts.idle_timeout = std::chrono::seconds(40);
  timeouts.keep_alive_pings = true;
  ws.set_option(timeouts);
  // The size of a message is limited while it is read (read_message), where a refused one does not
  // end the connection.
  ws.read_message_max(0);
  std::string bearer = "Bearer " + d.secret;
  ws.set_option(websocket::stream_base::decorator([bearer](websocket::request_type& req) {
    req.set(http::field::user_agent, "vessa_vision");
    req.set(http::field::authorization, bearer);
  }));

  websocket::response_type response;
  co_await ws.async_handshake(response, parsed->host_header(), parsed->target,
                              asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    std::string text = response.result_int() != 0 && response.result() != http::status::switching_protocols
                           ? fmt::format("websocket handshake refused: HTTP {}", response.result_int())
                           : fmt::format("websocket handshake failed: {}", describe(ec));
    d.ws.reset();
    co_return fail(Error::io(std::move(text)));
  }
  d.open = true;
  d.closing = false;
  d.ended.reset();
  d.reading_done.emplace(executor);
  asio::co_spawn(executor, reading_loop(impl_), asio::detached);
  co_return common::Status{};
}

asio::awaitable<common::Status> VisionWebSocketClient::send(const Envelope& envelope) {
  co_return co_await send_text(to_dict(envelope).dump(-1, ' ', false, common::OrderedJson::error_handler_t::replace));
}

asio::awaitable<common::Status> VisionWebSocketClient::send_text(std::string text) {
  auto& d = *impl_;
  if (!d.open) {
    // Ended by the core: the send fails with the reason; after our own close it does nothing.
    if (d.ended && !*d.ended) co_return *d.ended;
    co_return common::Status{};
  }
  co_await d.write_lock.lock();
  boost::system::error_code ec;
  if (d.open && d.ws) {
    d.ws->text(true);
    co_await d.ws->async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
  } else {
    // Closed while this send waited for its turn: none is open any more.
  }
  d.write_lock.unlock();
  if (!ec) co_return common::Status{};
  // The reading side learns why the connection ended (a close from the core, say); tell that rather
  // than the write's own error.
  if (d.reading_done && !d.closing) co_await d.reading_done->wait_for(kEndReasonWait);
  if (d.ended && !*d.ended) co_return *d.ended;
  co_return fail(Error::io(fmt::format("websocket send failed: {}", describe(ec))));
}

asio::awaitable<common::Result<std::optional<VisionCommand>>> VisionWebSocketClient::next_command() {
  auto& d = *impl_;
  for (;;) {
    if (!d.inbox.empty()) {
      std::string text = std::move(d.inbox.front());
      d.inbox.pop_front();
      d.inbox_bytes -= text.size();
      auto command = co_await parse_on(d.parse_executor, std::move(text));
      if (command) co_return std::optional<VisionCommand>(std::move(*command));
      continue;
    }
    if (!d.ws || d.ended || d.closing) {
      if (d.ended && !*d.ended) co_return fail(d.ended->error());
      co_return std::optional<VisionCommand>{};
    }
    asio::steady_timer timer(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    d.waiting = &timer;
    boost::system::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    d.waiting = nullptr;
  }
}

asio::awaitable<void> VisionWebSocketClient::stop_commands() { co_await close(); }

asio::awaitable<void> VisionWebSocketClient::close() {
  auto& d = *impl_;
  if (!d.ws) co_return;
  d.closing = true;
  d.wake();
  co_await d.write_lock.lock();
  if (d.open) {
    d.open = false;
    boost::system::error_code ec;
    co_await d.ws->async_close(websocket::close_code::normal, asio::redirect_error(asio::use_awaitable, ec));
  }
  {
    // A core that is already gone cannot answer the close; the socket goes either way, and with it
    // the pending read.
    boost::system::error_code ec;
    beast::get_lowest_layer(*d.ws).socket().close(ec);
  }
  d.write_lock.unlock();
  if (d.reading_done) co_await d.reading_done->wait();
}

}  // namespace pellora::vision
