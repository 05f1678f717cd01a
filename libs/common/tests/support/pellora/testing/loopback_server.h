// An HTTP server on 127.0.0.1 with a free port, for tests. Register routes on `server`, then call
// start(); the destructor stops it. Declare it as the last member of a fixture whose routes use
// other members, so that it stops before they go.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace pellora::testing {

class LoopbackServer {
 public:
  LoopbackServer() = default;
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    if (thread_.joinable()) {
      server.stop();
      thread_.join();
    }
  }

  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // "http://127.0.0.1:<port>"
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  httplib::Server server;

 private:
  int port_ = 0;
  std::thread thread_;
};

}  // namespace pellora::testing

namespace pellora::testing {

// A loopback server of fixed answers that counts the requests it gets and keeps the last user agent.
// Add the answers, then call start().
class FixedAnswerServer {
 public:
  void serve(const std::string& path, std::string body) {
    http.server.Get(path,
                    [this, body = std::move(body)](const httplib::Request& req, httplib::Response& res) {
                      count(req);
                      res.set_content(body, "application/octet-stream");
                    });
  }
  // Answers with a redirect to `to_path` on this server.
  void redirect(const std::string& path, std::string to_path) {
    http.server.Get(
        path, [this, to_path = std::move(to_path)](const httplib::Request& req, httplib::Response& res) {
          count(req);
          res.set_redirect(base() + to_path);
        });
  }
  void status(const std::string& path, int code) {
    http.server.Get(path, [this, code](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.status = code;
    });
  }
  void start() { http.start(); }
  std::string base() const { return http.base(); }
  int hits() const { return hits_.load(); }
  std::string agent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return agent_;
  }

 private:
  void count(const httplib::Request& req) {
    ++hits_;
    std::lock_guard<std::mutex> lock(mutex_);
    agent_ = req.get_header_value("User-Agent");
  }

  std::atomic<int> hits_{0};
  mutable std::mutex mutex_;
  std::string agent_;
  LoopbackServer http;  // last: stops before the members above go
};

}  // namespace pellora::testing
