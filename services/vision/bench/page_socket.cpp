/*
 * Connects and upgrades in the constructor on the caller's thread, then a reader thread appends
 * each message to a list until the first read error. That list is shared with messages(), which
 * copies it out, so both sides take the mutex.
 */
#include "page_socket.h"

#include <mutex>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace pellora::vision::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

struct PageSocket::Impl {
  asio::io_context loop;
  beast::websocket::stream<beast::tcp_stream> ws{loop};
  mutable std::mutex mutex;
  std::vector<Arrival> messages;
  std::thread reader;
};

PageSocket::PageSocket(unsigned short port) : impl_(std::make_unique<Impl>()) {
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  beast::get_lowest_layer(impl_->ws).connect(endpoint);
  impl_->ws.handshake("127.0.0.1:" + std::to_string(port), "/ws");
  // Started last, so a throw from connect or handshake leaves no thread to join. The raw pointer
  // stays valid because the destructor joins before impl_ is freed.
  impl_->reader = std::thread([impl = impl_.get()] {
    for (;;) {
      beast::flat_buffer buffer;
      beast::error_code ec;
      impl->ws.read(buffer, ec);
      if (ec) return;
      std::lock_guard lock(impl->mutex);
      impl->messages.emplace_back(std::chrono::steady_clock::now(), beast::buffers_to_string(buffer.data()));
    }
  });
}

PageSocket::~PageSocket() {
  beast::error_code ec;
  // Unblocks the pending read; without it the join could wait forever.
  beast::get_lowest_layer(impl_->ws).socket().shutdown(tcp::socket::shutdown_both, ec);
  impl_->reader.join();
}

std::vector<PageSocket::Arrival> PageSocket::messages() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->messages;
}

}  // namespace pellora::vision::bench
