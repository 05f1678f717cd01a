// A loopback server of fixed answers for download tests: bodies, redirects and error statuses. It
// counts the requests it gets and keeps the last user agent. Add the answers, then call start().
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "support/loopback_http_server.h"

namespace pellora::testing {

class FixedAnswerServer {
 public:
  void serve(const std::string& path, std::string body) {
    http_.server.Get(path, [this, body = std::move(body)](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.set_content(body, "application/octet-stream");
    });
  }
  // Answers with a redirect to `to_path` on this server.
  void redirect(const std::string& path, std::string to_path) {
    http_.server.Get(path, [this, to_path = std::move(to_path)](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.set_redirect(base() + to_path);
    });
  }
  void status(const std::string& path, int code) {
    http_.server.Get(path, [this, code](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.status = code;
    });
  }
  void start() { http_.start(); }
  std::string base() const { return http_.base(); }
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
  LoopbackHttpServer http_;  // last: stops before the members above go
};

}  // namespace pellora::testing
