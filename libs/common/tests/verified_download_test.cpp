#include "pellora/common/verified_download.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "pellora/common/sha256.h"

using namespace pellora::common;
namespace fs = std::filesystem;

namespace {

const std::string kModel = std::string(200000, 'm') + "end";

// A loopback server with a model, redirects inside and outside /models, and a missing file.
class ModelServer {
 public:
  ModelServer() {
    server.Get("/models/model.bin", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      agent = req.get_header_value("User-Agent");
      res.set_content(kModel, "application/octet-stream");
    });
    server.Get("/models/hop", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_redirect(base() + "/models/model.bin");
    });
    server.Get("/models/away", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_redirect(base() + "/elsewhere/model.bin");
    });
    server.Get("/elsewhere/model.bin", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content("elsewhere", "application/octet-stream");
    });
    server.Get("/models/missing", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = 404;
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ModelServer() {
    server.stop();
    thread.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

  httplib::Server server;
  int port = 0;
  std::thread thread;
  std::atomic<int> hits{0};
  std::string agent;
};

class Scratch {
 public:
  Scratch() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() / ("pellora-dl-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(path_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const fs::path& p) const { return path_ / p; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(VerifiedDownload, AllowlistMatchesAtABoundary) {
  struct Case {
    std::string url;
    std::vector<std::string> allowlist;
    BlankAllowlistEntry blank;
    bool allowed;
  } cases[] = {
      {"https://host/x.task", {"https://host"}, BlankAllowlistEntry::Ignored, true},
      {"https://host", {"https://host"}, BlankAllowlistEntry::Ignored, true},
      {"https://host?x=1", {"https://host"}, BlankAllowlistEntry::Ignored, true},
      {"https://host.evil/x.task", {"https://host"}, BlankAllowlistEntry::Ignored, false},
      {"https://host:8443/x", {"https://host"}, BlankAllowlistEntry::Ignored, false},
      {"https://host@evil/x", {"https://host"}, BlankAllowlistEntry::Ignored, false},
      {"https://host/models-evil/x", {"https://host/models"}, BlankAllowlistEntry::Ignored, false},
      {"https://host/models/x", {"https://host/models"}, BlankAllowlistEntry::Ignored, true},
      {"https://host/modelsx", {"https://host/"}, BlankAllowlistEntry::Ignored, true},
      {"HTTPS://HOST/x", {"https://host"}, BlankAllowlistEntry::Ignored, false},
      {" https://host/x", {"https://host"}, BlankAllowlistEntry::Ignored, false},
      {"https://other/x", {"https://host", "https://other/"}, BlankAllowlistEntry::Ignored, true},
      {"https://host/x", {}, BlankAllowlistEntry::Ignored, false},
      {"https://host/x", {""}, BlankAllowlistEntry::Ignored, false},
      {"https://host/x", {"  "}, BlankAllowlistEntry::Ignored, false},
      {"https://host/x", {""}, BlankAllowlistEntry::AllowsAll, true},
      {"https://host/x", {" "}, BlankAllowlistEntry::AllowsAll, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(url_allowlisted(c.url, c.allowlist, c.blank), c.allowed);
  }
}

TEST(VerifiedDownload, NamesAndDigests) {
  for (const char* ok : {"gesture_recognizer.task", "buffalo_m.zip", "model", ".hidden", "a b.bin"}) {
    EXPECT_TRUE(is_plain_file_name(ok)) << ok;
  }
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "../x", "a/b", "a\\b", "C:x", std::string("a\0b", 3)}) {
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
  }
  EXPECT_EQ(download_temp_path("/m/gesture_recognizer.task"), fs::path("/m/gesture_recognizer.download"));
  EXPECT_EQ(download_temp_path("/m/buffalo_m.zip"), fs::path("/m/buffalo_m.download"));
  EXPECT_EQ(download_temp_path("/m/model"), fs::path("/m/model.download"));
  EXPECT_EQ(download_temp_path("/m/x.download"), fs::path("/m/x.download.download"));

  const std::string digest = sha256_hex("abc");
  std::string upper = digest;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(sha256_matches(digest, digest));
  EXPECT_TRUE(sha256_matches(" " + upper + " \n", digest));
  EXPECT_FALSE(sha256_matches(digest.substr(1), digest));
  EXPECT_FALSE(sha256_matches(digest + "0", digest));
  EXPECT_FALSE(sha256_matches("", digest));
}

TEST(VerifiedDownload, DownloadsChecksAndRenames) {
  ModelServer server;
  Scratch dir;
  std::string upper = sha256_hex(kModel);
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const char* path : {"/models/model.bin", "/models/hop"}) {
    SCOPED_TRACE(path);
    fs::remove_all(dir.path());
    int verified = 0;
    VerifiedDownload req;
    req.url = server.base() + path;
    req.target = dir / "models" / "model.task";
    req.expected_sha256 = upper + " ";
    req.allowlist = {server.base() + "/models"};
    req.user_agent = "pellora-test";
    req.before_verify = [&] { ++verified; };
    auto s = download_verified(req);
    ASSERT_TRUE(s) << s.error().text;
    EXPECT_EQ(read_all(req.target), kModel);
    EXPECT_EQ(verified, 1);
    EXPECT_EQ(server.agent, "pellora-test");
    EXPECT_EQ(names_in(dir / "models"), std::vector<std::string>{"model.task"});
  }
}

TEST(VerifiedDownload, FailuresLeaveNothingNewBehind) {
  ModelServer server;
  Scratch dir;
  struct Case {
    const char* path;
    std::string sha256;
    ErrorKind kind;
    std::string text_part;
  } cases[] = {
      {"/models/away", "", ErrorKind::Message, "redirect to " + server.base() + "/elsewhere/model.bin is not allowlisted"},
      {"/models/missing", "", ErrorKind::Http, "404"},
      {"/models/model.bin", std::string(64, '0'), ErrorKind::Message, "mismatch for"},
      {"/elsewhere/model.bin", "", ErrorKind::Message, "is not allowlisted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fs::remove_all(dir.path());
    fs::create_directories(dir / "models");
    std::ofstream(dir / "models" / "model.task") << "old";
    const int hits_before = server.hits;
    VerifiedDownload req;
    req.url = server.base() + c.path;
    req.target = dir / "models" / "model.task";
    req.expected_sha256 = c.sha256;
    req.allowlist = {server.base() + "/models"};
    req.mismatch_error = [](const fs::path& target, std::string_view expected, std::string_view actual) {
      return Error::message(fmt::format("mismatch for {}: {} {}", target.string(), expected, actual));
    };
    auto s = download_verified(req);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind, c.kind);
    EXPECT_NE(s.error().text.find(c.text_part), std::string::npos) << s.error().text;
    EXPECT_EQ(read_all(req.target), "old");
    EXPECT_EQ(names_in(dir / "models"), std::vector<std::string>{"model.task"});
    if (std::string_view(c.path).starts_with("/elsewhere")) {
      EXPECT_EQ(server.hits, hits_before);
    }
  }
}
