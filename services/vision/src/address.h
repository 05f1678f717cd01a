// WebSocket addresses: reading a "ws://" address, and the form that may be logged.
#pragma once

#include <string>
#include <string_view>

#include "pellora/common/error.h"

namespace pellora::vision {

struct WsAddress {
  std::string host;    // without brackets for IPv6
  std::string port;    // decimal, "80" when not given
  std::string target;  // path and query, at least "/"
  // The Host header's value: the host (bracketed for IPv6) and the port.
  std::string host_header() const;
};

// Reads "ws://[user@]host[:port][/path][?query]". User info is dropped, a fragment is not allowed.
// Fails with a text that names the fault (the address itself is not repeated).
common::Result<WsAddress> parse_ws_address(std::string_view address);

// The address without user info, query and fragment, for log lines and error texts.
std::string redact_address(std::string_view address);

}  // namespace pellora::vision
