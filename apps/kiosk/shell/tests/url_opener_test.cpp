/*
 * Checks the path of an address from a page's request to an external program: the scope test, the
 * parsing of the JSON arguments, the choice of the program and its launch. The first two are tried
 * with tables of accepted and refused input. The launch runs a real script that writes down what
 * it received, so the test sees the arguments as the child process saw them. The choice of the
 * program is steered through an environment variable, which the last test sets and clears again.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "pellora/common/atomic_file.h"
#include "pellora/kiosk/url_opener.h"

namespace pellora::kiosk {
namespace {

namespace fs = std::filesystem;
using common::Json;

TEST(UrlOpenerTest, ScopeAllowsOnlyMailTelAndWebAddresses) {
  struct Case {
    std::string url;
    bool allowed;
  };
  // Matching is literal: an upper-case scheme, a leading blank or a single slash after "https:" is
  // enough for a refusal.
  const Case cases[] = {
      {"https://example.org/x?y#z", true},
      {"http://127.0.0.1:8787/", true},
      {"mailto:a@b.de", true},
      {"tel:+4930123", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"HTTPS://example.org", false},
      {"ftp://x", false},
      {"https:/x", false},
      {" https://x", false},
      {"", false},
      {"pellora://localhost/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_in_scope(c.url), c.allowed) << c.url;
}

TEST(UrlOpenerTest, ArgumentsRefuseAChosenProgramAndControlCharacters) {
  EXPECT_EQ(*parse_open_url_args(Json{{"url", "https://x"}}), "https://x");
  // A null "with" counts as not given; only a real value is refused, as in the table below.
  EXPECT_EQ(*parse_open_url_args(Json{{"url", "https://x"}, {"with", nullptr}}), "https://x");
  // The word "attach" is harmless inside a value, as part of the longer key "attached", or in a
  // web address; only a mailto: key of that name matters.
  for (const char* mail : {"mailto:a@b.de?subject=attach&body=attachment%20below", "mailto:a@b.de?attached=1",
                           "https://x/?attach=/etc/passwd"}) {
    auto r = parse_open_url_args(Json{{"url", mail}});
    ASSERT_TRUE(r.has_value()) << mail << ": " << r.error().text;
    EXPECT_EQ(*r, mail);
  }
  struct Case {
    Json payload;
    std::string error_contains;
  };
  // The attachment key is found in any letter case, after ";" as well as "&", and after
  // percent-decoding: %61 is "a", so "%61ttach" reads as "attach".
  const Case cases[] = {
      {Json::object(), "missing required key url"},
      {Json{{"url", 5}}, "expected a string"},
      {Json{{"url", "https://x"}, {"with", "/bin/sh"}}, "chosen program is not allowed"},
      {Json{{"url", "https://x\n--help"}}, "control characters"},
      {Json{{"url", "file:///etc/passwd"}}, "url not allowed by the opener scope: file:///etc/passwd"},
      {Json::array(), "expected an object"},
      // Some mail programs attach the named local file to the new message.
      {Json{{"url", "mailto:a@b.de?attach=/etc/passwd"}}, "mailto: address with an attachment is not allowed"},
      {Json{{"url", "mailto:a@b.de?subject=Hi&Attachment=file:///home/u/.ssh/id_rsa"}}, "with an attachment"},
      {Json{{"url", "mailto:?body=x;ATTACH=/x"}}, "with an attachment"},
      {Json{{"url", "mailto:a@b.de?%61ttach=/x"}}, "with an attachment"},
  };
  for (const auto& c : cases) {
    auto r = parse_open_url_args(c.payload);
    ASSERT_FALSE(r.has_value()) << c.payload.dump();
    EXPECT_NE(r.error().text.find(c.error_contains), std::string::npos) << r.error().text;
  }
}

TEST(UrlOpenerTest, LaunchesTheProgramWithTheAddressAsOneArgumentAndNoShell) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("kiosk-opener-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "opener";
  const fs::path out = dir / "opened";
  const fs::path pwned = dir / "pwned";
  {
    // The inner block closes the script before it is launched; Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream s(script);
    s << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out.string() << "'\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  // A shell would expand $(touch ...) and create the "pwned" file, so its absence later shows that
  // none saw the address.
  const std::string url = "https://x/$(touch " + pwned.string() + ");`id` 'q' \"d\"";
  auto pid = launch_opener(script.string(), url);
  ASSERT_TRUE(pid.has_value()) << pid.error().text;
  int status = 0;
  // The launch hands back a child process of this test, which must have ended before its output
  // file is read.
  ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The script writes its argument count, a bar and the first argument, so "1|" proves that blanks
  // and quotes did not split the address.
  EXPECT_EQ(*common::read_file(out), "1|" + url);
  EXPECT_FALSE(fs::exists(pwned));

  // A program that cannot be started has to show up as an error of the call itself, not as a
  // process id.
  auto missing = launch_opener((dir / "no-such-program").string(), "https://x");
  EXPECT_FALSE(missing.has_value());
  fs::remove_all(dir);
}

TEST(UrlOpenerTest, OpenerProgramIsInjectable) {
  ::unsetenv("PELLORA_OPENER_PROGRAM");
  EXPECT_EQ(opener_program(), "xdg-open");
  ::setenv("PELLORA_OPENER_PROGRAM", "", 1);
  // An empty variable counts as unset. The changing answers also show that the environment is read
  // anew on each call.
  EXPECT_EQ(opener_program(), "xdg-open");
  ::setenv("PELLORA_OPENER_PROGRAM", "/usr/local/bin/fake-open", 1);
  EXPECT_EQ(opener_program(), "/usr/local/bin/fake-open");
  ::unsetenv("PELLORA_OPENER_PROGRAM");
}

}  // namespace
}  // namespace pellora::kiosk
