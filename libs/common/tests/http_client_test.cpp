/*
 * Runs the HTTP client against real servers on the loopback address and checks bodies, redirects,
 * errors, downloads and the loading of libcurl. A LoopbackServer is already listening when its
 * constructor returns, so a test can build addresses from base() at once. Its routes echo request
 * headers back in the body, which lets a test see what the client really sent. The last test looks
 * at the state of the whole process, so it depends on which requests ran before it in that
 * process.
 */
#include "pellora/common/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace pellora::common;

namespace {

// A loopback server on a free port, stopped with the fixture.
class LoopbackServer {
 public:
  // Registers the routes, binds, then listens on a second thread. Binding comes before the thread
  // starts, so port is set by the time base() is used, and the wait for is_running() keeps a test
  // from sending a request too early.
  LoopbackServer() {
    server.Get("/ok", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("hello " + req.get_header_value("X-Test"), "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nope", "text/plain");
    });
    // The address is built when a request arrives, because the port is not known yet while routes
    // are registered.
    server.Get("/hop", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(base() + "/ok"); });
    server.Get("/auth", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("auth=" + req.get_header_value("Authorization"), "text/plain");
    });
    // Redirects to itself without end, so only the client's own redirect limit can finish the
    // request.
    server.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(1 << 20, 'b'), "application/octet-stream");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() makes listen_after_bind() return, which lets join() finish. Destroying a thread that is
  // still joinable would end the process.
  ~LoopbackServer() {
    server.stop();
    thread.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

  httplib::Server server;
  int port = 0;
  std::thread thread;
};

// Whether libcurl is mapped into this process (without loading it).
bool libcurl_loaded() {
  // RTLD_NOLOAD gives a handle only when the library is already mapped, so asking does not change
  // the answer.
  void* h = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
  // A successful dlopen adds a reference even with RTLD_NOLOAD. Without this dlclose the check
  // itself would keep libcurl mapped.
  if (h) ::dlclose(h);
  return h != nullptr;
}

}  // namespace

TEST(HttpClient, GetsBodyWithHeadersAndFollowsRedirects) {
  LoopbackServer s;
  HttpOptions o;
  o.headers = {"X-Test: yes"};
  auto r = http_get(s.base() + "/ok", o);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "hello yes");
  auto hop = http_get(s.base() + "/hop");
  ASSERT_TRUE(hop) << hop.error().text;
  // final_url is the address after the redirect, not the one asked for.
  EXPECT_EQ(hop->final_url, s.base() + "/ok");
}

// An error status, a redirect loop, a refused connection and an unsupported scheme all come back
// as ErrorKind::Http; only the text tells them apart.
TEST(HttpClient, ErrorsAreHttpKind) {
  LoopbackServer s;
  struct Case {
    std::string url;
    const char* needle;
  } cases[] = {
      {s.base() + "/missing", "HTTP status 404"},
      {s.base() + "/loop", "too many redirects"},
      {"http://127.0.0.1:1/closed", "error sending request"},
      {"ftp://127.0.0.1/x", "error sending request"},
  };
  for (const auto& c : cases) {
    auto r = http_get(c.url);
    ASSERT_FALSE(r) << c.url;
    EXPECT_EQ(r.error().kind, ErrorKind::Http);
    EXPECT_NE(r.error().text.find(c.needle), std::string::npos) << r.error().text;
  }
}

TEST(HttpClient, RedirectCheckStopsTheHop) {
  LoopbackServer s;
  HttpOptions o;
  std::vector<std::string> seen;
  // Gets the target of a redirect before it is followed. The error it returns becomes the result
  // of the whole request, with its text unchanged.
  o.check_redirect = [&](std::string_view url) -> Status {
    seen.emplace_back(url);
    return fail(Error::message("redirect refused"));
  };
  auto r = http_get(s.base() + "/hop", o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "redirect refused");
  // One entry only: the first address is not passed to the check, and the refused hop leads to no
  // further one.
  EXPECT_EQ(seen, std::vector<std::string>{s.base() + "/ok"});
}

TEST(HttpClient, DownloadsToFileWithProgress) {
  LoopbackServer s;
  // The process id keeps test processes that run at the same time from writing to the same file.
  auto file = std::filesystem::temp_directory_path() / ("pellora-http-" + std::to_string(::getpid()));
  HttpOptions o;
  std::uint64_t last = 0;
  o.on_progress = [&](std::uint64_t done, std::uint64_t) { last = done; };
  auto r = http_download(s.base() + "/big", file, o);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(std::filesystem::file_size(file), 1u << 20);
  // The last progress report must equal the full size, 1 << 20 = 1048576 bytes, so the end of the
  // transfer is reported too.
  EXPECT_EQ(last, 1u << 20);
  std::filesystem::remove(file);
}

TEST(HttpClient, OriginHeadersStayWithTheFirstOrigin) {
  LoopbackServer first;
  LoopbackServer other;
  first.server.Get("/to-other",
                   [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(other.base() + "/auth"); });
  first.server.Get("/to-self",
                   [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(first.base() + "/auth"); });
  struct Case {
    std::string url;
    std::string body;
  } cases[] = {
      {first.base() + "/auth", "auth=Bearer secret"},
      {first.base() + "/to-self", "auth=Bearer secret"},
      {first.base() + "/to-other", "auth="},
  };
  for (const auto& c : cases) {
    HttpOptions o;
    o.origin_headers = {"Authorization: Bearer secret"};
    auto r = http_get(c.url, o);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->body, c.body) << c.url;
  }
}

// libcurl is mapped only while a request runs; after a transfer that failed it stays, since a
// resolver thread of the failed transfer may still be running inside it.
TEST(HttpClient, OpensLibcurlPerRequestAndKeepsItAfterAFailedTransfer) {
  LoopbackServer s;
  // Needs a process in which no earlier transfer has failed, since such a failure leaves libcurl
  // mapped.
  EXPECT_FALSE(libcurl_loaded());
  // The second round shows that libcurl can be opened again after it was unloaded.
  for (int round = 0; round < 2; ++round) {
    auto r = http_get(s.base() + "/ok");
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_FALSE(libcurl_loaded()) << "round " << round;
  }
  auto missing = http_get(s.base() + "/missing");  // an answered error status is a finished transfer
  ASSERT_FALSE(missing);
  EXPECT_FALSE(libcurl_loaded());
  auto closed = http_get("http://127.0.0.1:1/closed");
  ASSERT_FALSE(closed);
  EXPECT_TRUE(libcurl_loaded());
  // Requests must still work with the copy that stayed mapped. The body ends after "hello "
  // because no X-Test header is sent.
  auto again = http_get(s.base() + "/ok");
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(again->body, "hello ");
}
