// The real shell in a window on a private X server: page, bridge, fallback, opener, single instance.
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "pellora/common/json_strict.h"
#include "support/kiosk_process.h"

namespace pellora::kiosk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using common::Json;
using testing::KioskProcess;
using testing::wait_for_line;

constexpr auto kStartTimeout = 60s;  // generous: sanitizers and a cold web process

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short: the instance socket's path must fit a Unix socket address.
    std::string tmpl = (fs::temp_directory_path() / "kw-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    for (const char* sub : {"xdg-runtime", "data", "cache", "config", "home", "cwd"})
      fs::create_directories(dir_ / sub);
    fs::permissions(dir_ / "xdg-runtime", fs::perms::owner_all, fs::perm_options::replace);
    write(
        "runtime.json",
        R"({"schemaVersion":1,"core":{"httpUrl":"http://127.0.0.1:45678","wsUrl":"ws://127.0.0.1:45678","status":"READY"}})");
    write("opener", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (dir_ / "opened").string() + "'\n");
    fs::permissions(dir_ / "opener", fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  std::vector<std::string> env(const std::string& events, const std::optional<std::string>& script) {
    return testing::child_environment({
        {"XDG_RUNTIME_DIR", (dir_ / "xdg-runtime").string()},
        {"XDG_DATA_HOME", (dir_ / "data").string()},
        {"XDG_CACHE_HOME", (dir_ / "cache").string()},
        {"XDG_CONFIG_HOME", (dir_ / "config").string()},
        {"HOME", (dir_ / "home").string()},
        {"PELLORA_RUNTIME_FILE", (dir_ / "runtime.json").string()},
        {"PELLORA_RUNTIME_DIR", std::nullopt},
        {"PELLORA_OPENER_PROGRAM", (dir_ / "opener").string()},
        {"PELLORA_KIOSK_TEST_EVENTS", (dir_ / events).string()},
        {"PELLORA_KIOSK_TEST_SCRIPT", script ? std::optional<std::string>((dir_ / *script).string()) : std::nullopt},
        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
    });
  }

  fs::path dir_;
};

// Runs in the page after each load. On the shell's page it exercises the bridge and then moves the
// window to an outside page (`REMOTE`), where it reports what that page can reach.
const char* const kPageScript = R"JS(
const out = { href: location.href, bridge: typeof window.__PELLORA__ };
if (location.protocol !== 'pellora:') {
  out.handlers = typeof (window.webkit && window.webkit.messageHandlers);
  return JSON.stringify(out);
}
const invoke = window.__PELLORA__.invoke;
const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ err: e instanceof Error ? e.message : 'not an Error: ' + e }));
out.config = await settle(invoke('get_runtime_config', {}));
out.configNoArgs = await settle(invoke('get_runtime_config'));
out.diagnostics = await settle(invoke('get_runtime_diagnostics', {}));
out.unknown = await settle(invoke('no_such_command', {}));
out.caseDiffers = await settle(invoke('GET_RUNTIME_CONFIG', {}));
out.update = await settle(invoke('check_update', {}));
out.badConfig = await settle(invoke('save_update_config', { config: {} }));
out.openFile = await settle(invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' }));
out.openWith = await settle(invoke('plugin:opener|open_url', { url: 'https://example.invalid/', with: '/bin/sh' }));
out.frozen = Object.isFrozen(window.__PELLORA__);
for (const path of ['/parents/audit', '/assets/', '/index%2Ehtml', '/assets/missing-chunk.js']) {
  const r = await fetch(path);
  out[path] = { status: r.status, type: r.headers.get('content-type'), body: await r.text() };
}
out.page = await (await fetch('/index.html')).text();
const a = document.createElement('a');
a.href = 'https://example.invalid/opened?x=1&y=$(id)';
a.target = '_blank';
a.textContent = 'link';
document.body.appendChild(a);
a.click();
const b = document.createElement('a');
b.href = 'file:///etc/hostname';
b.target = '_blank';
document.body.appendChild(b);
b.click();
out.stayed = location.href;
const frame = document.createElement('iframe');
frame.srcdoc = '<p>inner</p>';
document.body.appendChild(frame);
await new Promise((r) => frame.onload = r);
out.iframeBridge = typeof frame.contentWindow.__PELLORA__;
setTimeout(() => { location.href = 'REMOTE'; }, 300);
return JSON.stringify(out);
)JS";

Json script_result(const std::string& line) {
  // "script-result <json string holding the page's JSON>"
  Json outer = Json::parse(line.substr(std::string("script-result ").size()));
  return Json::parse(outer.get<std::string>());
}

TEST_F(WindowTest, PageReachesTheNativeCommandsThroughTheBridge) {
  httplib::Server remote;
  remote.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!doctype html><title>outside</title><p>outside</p>", "text/html");
  });
  const int port = remote.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::jthread server([&] { remote.listen_after_bind(); });
  struct StopServer {
    httplib::Server& s;
    ~StopServer() { s.stop(); }
  } stop_server{remote};

  std::string script = kPageScript;
  script.replace(script.find("REMOTE"), 6, "http://127.0.0.1:" + std::to_string(port) + "/");
  write("page.js", script);
  KioskProcess kiosk(PELLORA_KIOSK_BINARY, env("events", "page.js"));
  ASSERT_TRUE(kiosk.started());

  auto line = wait_for_line(dir_ / "events", "script-result", kStartTimeout, &kiosk);
  ASSERT_TRUE(line.has_value()) << "no result from the page";
  Json r = script_result(*line);
  EXPECT_EQ(r["href"], "pellora://localhost/index.html");
  // The window as the platform reports it: the screen's size, no frame, fixed size, no zoom, the title.
  auto settings = wait_for_line(dir_ / "events", "window-settings", kStartTimeout, &kiosk);
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(*settings, "window-settings size=1280x800 decorated=0 resizable=0 zoom=1.00 title=Pellora");
  EXPECT_EQ(r["bridge"], "object");
  EXPECT_EQ(
      r["config"],
      Json::parse(R"({"ok":{"coreHttpUrl":"http://127.0.0.1:45678/api/v1","coreWsUrl":"ws://127.0.0.1:45678/ws"}})"));
  EXPECT_EQ(r["configNoArgs"], r["config"]);
  EXPECT_EQ(r["diagnostics"]["ok"]["runtimeFile"], (dir_ / "runtime.json").string());
  EXPECT_EQ(r["diagnostics"]["ok"]["descriptor"]["core"]["status"], "READY");
  EXPECT_EQ(r["unknown"], Json::parse(R"({"err":"command no_such_command not found"})"));
  EXPECT_EQ(r["caseDiffers"], Json::parse(R"({"err":"command GET_RUNTIME_CONFIG not found"})"));
  EXPECT_TRUE(r["update"].contains("err") || r["update"].contains("ok")) << r["update"];
  EXPECT_NE(r["badConfig"]["err"].get<std::string>().find("missing field `releaseApiUrl`"), std::string::npos);
  EXPECT_EQ(r["openFile"], Json::parse(R"({"err":"url not allowed by the opener scope: file:///etc/passwd"})"));
  EXPECT_TRUE(r["openWith"].contains("err"));
  EXPECT_EQ(r["frozen"], true);
  EXPECT_EQ(r["iframeBridge"], "undefined");
  // The front end may rewrite its own address (its router does); it must stay on the shell's scheme.
  EXPECT_EQ(r["stayed"].get<std::string>().rfind("pellora://localhost/", 0), 0u) << r["stayed"];

  const std::string page = r["page"];
  EXPECT_NE(page.find("<title>Pellora</title>"), std::string::npos);
  for (const char* path : {"/parents/audit", "/assets/", "/index%2Ehtml"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(r[path]["status"], 200);
    EXPECT_EQ(r[path]["type"], "text/html");
    EXPECT_EQ(r[path]["body"], page);
  }
  EXPECT_EQ(r["/assets/missing-chunk.js"]["type"], "text/javascript");

  // The "_blank" link reached the opener program with its address as one argument; file: did not.
  auto opened = wait_for_line(dir_ / "opened", "https://", 20s);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, "https://example.invalid/opened?x=1&y=$(id)");
  EXPECT_EQ(testing::read_lines(dir_ / "opened").size(), 1u);

  // The window moved on to an outside page: no bridge there.
  auto outside = wait_for_line(dir_ / "events", R"(script-result "{\"href\":\"http://127.0.0.1)", kStartTimeout);
  ASSERT_TRUE(outside.has_value());
  Json o = script_result(*outside);
  EXPECT_EQ(o["bridge"], "undefined");
  EXPECT_EQ(o["handlers"], "undefined");

  // The JavaScript engine lets go of the scripts' context about ten seconds after they ran: the
  // shell outlives that.
  const auto outlive = std::chrono::steady_clock::now() + 15s;
  while (kiosk.running() && std::chrono::steady_clock::now() < outlive) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(kiosk.running());
}

TEST_F(WindowTest, SecondStartHandsOverAndEndsWithZero) {
  KioskProcess first(PELLORA_KIOSK_BINARY, env("first-events", std::nullopt));
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(wait_for_line(dir_ / "first-events", "invoke get_runtime_config ok", kStartTimeout, &first))
      << "the first shell's page never got its runtime configuration";

  KioskProcess second(PELLORA_KIOSK_BINARY, env("second-events", std::nullopt));
  ASSERT_TRUE(second.started());
  auto code = second.wait_exit(30s);
  ASSERT_TRUE(code.has_value()) << "the second start did not end";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(wait_for_line(dir_ / "first-events", "second-instance", 10s).has_value());
  EXPECT_TRUE(testing::read_lines(dir_ / "second-events").empty()) << "the second start opened a window";
  EXPECT_TRUE(first.running());
}

// The variable `name` as the process `pid` started with; nothing when it had none.
std::optional<std::string> start_environment(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
  for (std::string entry; std::getline(in, entry, '\0');) {
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

// The web process collects its whole JavaScript heap each time (a wall screen whose data keeps
// changing otherwise piles up the garbage of its refetches for minutes); a value set by hand stays.
TEST_F(WindowTest, WebProcessCollectsItsWholeHeapUnlessToldOtherwise) {
  struct Case {
    std::optional<std::string> given;
    std::string expected;
  };
  for (const Case& c : {Case{std::nullopt, "false"}, Case{"true", "true"}}) {
    SCOPED_TRACE(c.given.value_or("unset"));
    auto e = env("events-" + c.expected, std::nullopt);
    std::erase_if(e, [](const std::string& v) { return v.starts_with("JSC_useGenerationalGC="); });
    if (c.given) e.push_back("JSC_useGenerationalGC=" + *c.given);
    KioskProcess kiosk(PELLORA_KIOSK_BINARY, e);
    ASSERT_TRUE(kiosk.started());
    ASSERT_TRUE(wait_for_line(dir_ / ("events-" + c.expected), "page-loaded", kStartTimeout, &kiosk))
        << "the shell's page never loaded";
    auto web = testing::web_process(testing::descendants_and_self(kiosk.pid()));
    ASSERT_TRUE(web.has_value()) << "no web process below the shell";
    EXPECT_EQ(start_environment(*web, "JSC_useGenerationalGC"), c.expected);
    kiosk.stop();
  }
}

TEST_F(WindowTest, NoDisplayEndsTheStartWith101) {
  auto e = env("events", std::nullopt);
  std::erase_if(e, [](const std::string& v) { return v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY="); });
  KioskProcess kiosk(PELLORA_KIOSK_BINARY, e);
  ASSERT_TRUE(kiosk.started());
  auto code = kiosk.wait_exit(30s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 101);
}

}  // namespace
}  // namespace pellora::kiosk
