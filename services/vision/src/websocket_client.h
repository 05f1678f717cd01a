// The client of the core's vision socket (Boost.Beast lives only in its source file).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/awaitable.hpp>

#include "command_source.h"
#include "pellora/common/error.h"
#include "protocol.h"

namespace pellora::vision {

class VisionWebSocketClient final : public CommandSource {
 public:
  // `address` is a ws:// address; `secret` goes into "authorization: Bearer <secret>" and nowhere else.
  VisionWebSocketClient(std::string address, std::string secret);
  ~VisionWebSocketClient() override;
  VisionWebSocketClient(const VisionWebSocketClient&) = delete;
  VisionWebSocketClient& operator=(const VisionWebSocketClient&) = delete;

  // Opens the connection on the calling coroutine's executor. Fails when the address cannot be read,
  // the core cannot be reached or the handshake is refused; the text never holds the secret.
  boost::asio::awaitable<common::Status> connect();
  // Sends the envelope's JSON as one text message; nothing when no connection is open; fails when
  // the connection has closed. Sends from two coroutines never interleave.
  boost::asio::awaitable<common::Status> send(const Envelope& envelope);
  boost::asio::awaitable<common::Status> send_text(std::string text);
  boost::asio::awaitable<common::Result<std::optional<VisionCommand>>> next_command() override;
  // Closes the connection (a pending read then ends).
  boost::asio::awaitable<void> stop_commands() override;
  // Closes the connection when one is open; afterwards none is open.
  boost::asio::awaitable<void> close();
  bool is_open() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellora::vision
