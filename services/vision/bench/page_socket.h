// A page's view of the stand-in core's event socket /ws, for the end-to-end benchmark: every message
// with the time it arrived.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pellora::vision::bench {

class PageSocket {
 public:
  using Arrival = std::pair<std::chrono::steady_clock::time_point, std::string>;
  // Connects to ws://127.0.0.1:<port>/ws and reads on a thread of its own; throws on failure.
  explicit PageSocket(unsigned short port);
  ~PageSocket();
  std::vector<Arrival> messages() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellora::vision::bench
