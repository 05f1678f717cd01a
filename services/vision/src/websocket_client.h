// The client of the core's vision socket (Boost.Beast lives only in its source file).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "command_source.h"
#include "pellora/common/error.h"
#include "protocol.h"

namespace pellora::vision {

// The largest command message taken (a template set of 1,000 people of 512 numbers written at
// full double precision, about 11 MB, fits); a larger one is refused with a log line.
inline constexpr std::size_t kMaxCommandBytes = std::size_t{16} * 1024 * 1024;

class VisionWebSocketClient final : public CommandSource {
 public:
  // `address` is a ws:// address; `secret` goes into "authorization: Bearer <secret>" and nowhere else.
  // Commands are parsed on `parse_executor` (a thread beside the event loop, whose owner stops and
  // joins it before the event loop goes), or on the event loop itself when none is given.
  VisionWebSocketClient(std::string address, std::string secret,
                        std::optional<boost::asio::any_io_executor> parse_executor = std::nullopt);
  ~VisionWebSocketClient() override;
  VisionWebSocketClient(const VisionWebSocketClient&) = delete;
  VisionWebSocketClient& operator=(const VisionWebSocketClient&) = delete;

  // Opens the connection on the calling coroutine's executor. Fails when the address cannot be read,
  // the core cannot be reached or the handshake is refused; the text never holds the secret.
  boost::asio::awaitable<common::Status> connect();
  // Sends the envelope's JSON as one text message; nothing when no connection is open; fails when
  // the connection has ended (with the reason it ended). Sends from two coroutines never interleave.
  boost::asio::awaitable<common::Status> send(const Envelope& envelope);
  boost::asio::awaitable<common::Status> send_text(std::string text);
  // The next valid command. A read is kept pending on the socket from `connect` to the end of the
  // connection, so a close from the core, an end of the stream or a broken connection is seen at
  // once: this then fails with the reason (none after our own close). Messages over
  // kMaxCommandBytes are refused with one log line; parsing runs on the parse executor.
  boost::asio::awaitable<common::Result<std::optional<VisionCommand>>> next_command() override;
  // Closes the connection (a pending next_command then ends with none).
  boost::asio::awaitable<void> stop_commands() override;
  // Closes the connection when one is open; afterwards none is open.
  boost::asio::awaitable<void> close();
  bool is_open() const;

  // The connection's state, shared with its reading loop (defined in the source file).
  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace pellora::vision
