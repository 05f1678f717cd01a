#include "pellora/common/verified_download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "pellora/common/sha256.h"
#include "pellora/testing/files.h"
#include "pellora/testing/loopback_server.h"

using namespace pellora::common;
namespace fs = std::filesystem;

namespace {

const std::string kModel = std::string(200000, 'm') + "end";

// A loopback server with a model, redirects inside and outside /models, and a missing file.
class ModelServer : public pellora::testing::FixedAnswerServer {
 public:
  ModelServer() {
    serve("/models/model.bin", kModel);
    redirect("/models/hop", "/models/model.bin");
    redirect("/models/away", "/elsewhere/model.bin");
    serve("/elsewhere/model.bin", "elsewhere");
    status("/models/missing", 404);
    start();
  }
};

using Scratch = pellora::testing::ScratchFolder;
using pellora::testing::names_in;
using pellora::testing::read_bytes;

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
  for (const std::string& bad :
       std::vector<std::string>{"", ".", "..", "../x", "a/b", "a\\b", "C:x", std::string("a\0b", 3)}) {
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
  Scratch dir("pellora-dl-");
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
    EXPECT_EQ(read_bytes(req.target), kModel);
    EXPECT_EQ(verified, 1);
    EXPECT_EQ(server.agent(), "pellora-test");
    EXPECT_EQ(names_in(dir / "models"), std::vector<std::string>{"model.task"});
  }
}

TEST(VerifiedDownload, FailuresLeaveNothingNewBehind) {
  ModelServer server;
  Scratch dir("pellora-dl-");
  struct Case {
    const char* path;
    std::string sha256;
    ErrorKind kind;
    std::string text_part;
  } cases[] = {
      {"/models/away", "", ErrorKind::Message,
       "redirect to " + server.base() + "/elsewhere/model.bin is not allowlisted"},
      {"/models/missing", "", ErrorKind::Http, "404"},
      {"/models/model.bin", std::string(64, '0'), ErrorKind::Message, "mismatch for"},
      {"/elsewhere/model.bin", "", ErrorKind::Message, "is not allowlisted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fs::remove_all(dir.path());
    fs::create_directories(dir / "models");
    std::ofstream(dir / "models" / "model.task") << "old";
    const int hits_before = server.hits();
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
    EXPECT_EQ(read_bytes(req.target), "old");
    EXPECT_EQ(names_in(dir / "models"), std::vector<std::string>{"model.task"});
    if (std::string_view(c.path).starts_with("/elsewhere")) {
      EXPECT_EQ(server.hits(), hits_before);
    }
  }
}
