/*
 * Runs open_with_system_handler against a fake xdg-open script that comes first on PATH. A test
 * makes a scratch folder, puts a FakeHandler in it, makes the call, then checks the result or the
 * arguments the script wrote down. The handler changes PATH for the whole process, so it must be
 * alive during the call, and its destructor puts the old value back.
 */
#include "pellora/platform/open_url.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "ui_test_support.h"

using namespace pellora::platform;
using namespace pellora::platform::testing;
using namespace std::chrono_literals;

namespace {

// Puts a fake "xdg-open" first on PATH for the scope; it writes its arguments, one a line, to args.txt.
class FakeHandler {
 public:
  FakeHandler(const ScratchDir& dir, const std::string& tail) : args_(dir / "args.txt") {
    auto script = dir / "bin" / "xdg-open";
    std::filesystem::create_directories(script.parent_path());
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << args_.string() << "'\n"
                          << tail << "\n";
    ::chmod(script.c_str(), 0755);
    // Copied into a string because the setenv below replaces the value p points to.
    if (const char* p = std::getenv("PATH")) old_path_ = p;
    ::setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  ~FakeHandler() {
    if (old_path_) ::setenv("PATH", old_path_->c_str(), 1);
  }
  // Gives an empty string when the file was never written, which is how a test sees that the
  // script did not run.
  std::string args() const {
    std::ifstream in(args_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  std::filesystem::path args_;
  std::optional<std::string> old_path_;
};

}  // namespace

TEST(OpenUrl, PassesTheAddressAsOneArgumentWithoutAShell) {
  ScratchDir dir;
  FakeHandler handler(dir, "exit 0");
  const std::string target = "https://example.test/a b;touch $(echo pwned)|x&y";
  auto s = open_with_system_handler(target);
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(handler.args(), target + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(OpenUrl, HandlerFailuresAreErrorsAndARunningHandlerIsSuccess) {
  struct Case {
    const char* name;
    std::string tail;
    bool ok;
  };
  // The sleep of 5 s outlasts the 300 ms limit, so that call returns with the handler still
  // running; the other two scripts end by themselves with a failure.
  for (const Case& tc : {Case{"non-zero exit", "exit 3", false}, Case{"killed", "kill -9 $$", false},
                         Case{"still running at the limit", "exec sleep 5 >/dev/null 2>&1", true}}) {
    ScratchDir dir;
    FakeHandler handler(dir, tc.tail);
    auto s = open_with_system_handler("https://example.test/", 300ms);
    EXPECT_EQ(s.has_value(), tc.ok) << tc.name;
    if (!s) {
      EXPECT_EQ(s.error().kind, pellora::common::ErrorKind::Io) << tc.name;
    }
  }
}

TEST(OpenUrl, RefusesOptionLikeOrEmptyTargetsAndAMissingHandler) {
  ScratchDir dir;
  {
    FakeHandler handler(dir, "exit 0");
    EXPECT_FALSE(open_with_system_handler("--help"));
    EXPECT_FALSE(open_with_system_handler(""));
    EXPECT_EQ(handler.args(), "");  // never started
  }
  const char* old = std::getenv("PATH");
  std::string saved = old ? old : "";
  ::setenv("PATH", (dir / "empty").string().c_str(), 1);
  // PATH now names only a folder this test does not create, so the lookup must fail and the error
  // has to name the program.
  auto s = open_with_system_handler("https://example.test/");
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().text.find("xdg-open"), std::string::npos);
}
