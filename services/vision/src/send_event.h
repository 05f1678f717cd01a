// How a vision run hands an event to its transport (the WebSocket client or standard output).
#pragma once

#include <functional>
#include <string>

#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/awaitable.hpp>

#include "pellora/common/error.h"
#include "pellora/common/json_strict.h"

namespace pellora::vision {

namespace asio = boost::asio;
using common::OrderedJson;
using common::Status;

// Hands one event (type and payload) to the transport; fails when the transport fails.
using SendEvent = std::function<asio::awaitable<Status>(std::string type, OrderedJson payload)>;

}  // namespace pellora::vision
