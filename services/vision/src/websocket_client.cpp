// The only translation unit with Boost.Beast in the sidecar: it compiles slowly, so nothing else
// includes it.
#include "websocket_client.h"

#include <chrono>

#include <fmt/format.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "address.h"
#include "async_support.h"

namespace pellora::vision {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using common::Error;
using common::fail;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(10);

std::string describe(const boost::system::error_code& ec) { return ec.message(); }

}  // namespace

struct VisionWebSocketClient::Impl {
  std::string address;
  std::string secret;
  std::optional<websocket::stream<beast::tcp_stream>> ws;
  bool open = false;     // connected and not closed by us
  bool closing = false;  // close() has begun
  AsyncLock write_lock;
};

VisionWebSocketClient::VisionWebSocketClient(std::string address, std::string secret)
    : impl_(std::make_unique<Impl>()) {
  impl_->address = std::move(address);
  impl_->secret = std::move(secret);
}

VisionWebSocketClient::~VisionWebSocketClient() = default;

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
  co_return common::Status{};
}

asio::awaitable<common::Status> VisionWebSocketClient::send(const Envelope& envelope) {
  co_return co_await send_text(to_dict(envelope).dump(-1, ' ', false, common::OrderedJson::error_handler_t::replace));
}

asio::awaitable<common::Status> VisionWebSocketClient::send_text(std::string text) {
  auto& d = *impl_;
  if (!d.open) co_return common::Status{};
  co_await d.write_lock.lock();
  boost::system::error_code ec;
  if (d.open && d.ws) {
    d.ws->text(true);
    co_await d.ws->async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
  } else {
    // Closed while this send waited for its turn: none is open any more.
  }
  d.write_lock.unlock();
  if (ec) co_return fail(Error::io(fmt::format("websocket send failed: {}", describe(ec))));
  co_return common::Status{};
}

asio::awaitable<common::Result<std::optional<VisionCommand>>> VisionWebSocketClient::next_command() {
  auto& d = *impl_;
  while (d.open && d.ws) {
    beast::flat_buffer buffer;
    boost::system::error_code ec;
    co_await d.ws->async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    if (ec == websocket::error::closed || (ec && d.closing)) co_return std::optional<VisionCommand>{};
    if (ec) co_return fail(Error::io(fmt::format("websocket read failed: {}", describe(ec))));
    auto command = parse_command_text(beast::buffers_to_string(buffer.data()));
    if (command) co_return std::optional<VisionCommand>(std::move(*command));
  }
  co_return std::optional<VisionCommand>{};
}

asio::awaitable<void> VisionWebSocketClient::stop_commands() { co_await close(); }

asio::awaitable<void> VisionWebSocketClient::close() {
  auto& d = *impl_;
  if (!d.open || !d.ws) co_return;
  d.closing = true;
  co_await d.write_lock.lock();
  if (d.open && d.ws) {
    d.open = false;
    boost::system::error_code ec;
    co_await d.ws->async_close(websocket::close_code::normal, asio::redirect_error(asio::use_awaitable, ec));
    // A core that is already gone cannot answer the close; the socket goes either way.
    beast::get_lowest_layer(*d.ws).socket().close(ec);
  }
  d.write_lock.unlock();
}

}  // namespace pellora::vision
