// A loopback WebSocket server that plays the core's vision socket in tests: it checks nothing but
// records the upgrade requests and messages, can refuse upgrades, send commands and close.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pellora::vision::testing {

struct UpgradeRequest {
  std::string target;
  std::string authorization;
  bool accepted = false;
};

class TestVisionCore {
 public:
  // Listens on 127.0.0.1 at `port` (0: a free one).
  explicit TestVisionCore(unsigned short port = 0);
  ~TestVisionCore();
  TestVisionCore(const TestVisionCore&) = delete;
  TestVisionCore& operator=(const TestVisionCore&) = delete;

  unsigned short port() const;
  // "ws://127.0.0.1:<port>" followed by `path`.
  std::string address(const std::string& path = "/ws/vision") const;

  // Upgrades are answered with 401 while refusing is on.
  void set_refusing(bool refusing);
  std::vector<UpgradeRequest> upgrades() const;
  // Messages received on every connection so far, parsed.
  std::vector<nlohmann::json> messages() const;
  // Sends a text message on the newest open connection.
  void send(const std::string& text);
  // Sends a ping on the newest open connection and waits (up to `limit`) for its pong: the peer has
  // then read every message sent before it. False when no pong came.
  bool round_trip(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Closes the newest connection with a close frame of that code and reason (a normal close by default).
  void close_current(unsigned short code = 1000, const std::string& reason = "");

  // Waits (up to `limit`) until `count` messages or `upgrades` upgrade requests have arrived.
  bool wait_messages(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  bool wait_upgrades(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellora::vision::testing
