// Where the command reader takes its commands from: the vision socket, or a stand-in in tests.
#pragma once

#include <optional>

#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/awaitable.hpp>

#include "pellora/common/error.h"
#include "protocol.h"

namespace pellora::vision {

class CommandSource {
 public:
  virtual ~CommandSource() = default;
  // The next valid command, in arrival order (invalid messages are skipped without a trace); none
  // when the stream ended normally; an error when it broke.
  virtual boost::asio::awaitable<common::Result<std::optional<VisionCommand>>> next_command() = 0;
  // Ends the stream: a pending next_command() completes (with none or an error) soon after.
  virtual boost::asio::awaitable<void> stop_commands() = 0;
};

}  // namespace pellora::vision
