/*
 * These tests run the vision service's reconnect loop on a thread of its own against a local test
 * core, and check what goes over the socket, what is logged and how long the loop pauses.
 * SidecarThread owns the loop, ScaledClock shortens and records its pauses, and SharedLines
 * collects its log output. The test thread only sees copies taken under a lock and waits for
 * messages or upgrades before it checks them. Log lines are collected from the moment SharedLines
 * exists, so it is created before the sidecar. A few tests use the client or the address helper
 * directly, with no loop at all.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <boost/asio/thread_pool.hpp>

#include "address.h"
#include "support/program_runner.h"
#include "test_vision_core.h"
#include "vision_run.h"
#include "vision_test_support.h"
#include "websocket_client.h"

namespace pellora::vision::testing {
namespace {

// Loop time that passes `scale` times faster than real time, stoppable from the test thread. With
// `hold` the pauses of a vision run (those that a wake can end) do not end by themselves: only the
// end of the connection ends them.
class ScaledClock final : public LoopClock {
 public:
  // A scale of 0.001 turns a pause of 2 seconds into 2 milliseconds of real time.
  explicit ScaledClock(double scale, bool hold = false) : scale_(scale), hold_(hold) {}
  double now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  // The requested seconds are recorded and added to the loop time before the wait starts. A test
  // can therefore see a pause that is still being held, and now() moves by the full amount even
  // when a wake ends the pause early.
  asio::awaitable<void> pause(double seconds, AsyncEvent* wake = nullptr) override {
    if (stop_) throw Cancelled();
    {
      // The lock ends with this block, before any co_await. Held across the wait, it would block
      // the test thread in pauses() for as long as the pause lasts.
      std::lock_guard lock(mutex_);
      pauses_.push_back(seconds);
      now_ += seconds;
    }
    // For example 2.0 * 0.001 * 1e6 gives 2000 microseconds.
    auto scaled = std::chrono::microseconds(static_cast<long>(seconds * scale_ * 1e6));
    // Only pauses with a wake are held. A pause without one still ends after its scaled time, so
    // the loop can go on to the next connection.
    if (wake && hold_) {
      // Looks at the stop flag now and then, since it is set from another thread.
      while (!wake->is_set() && !stop_) co_await wake->wait_for(std::chrono::milliseconds(20));
    } else if (wake) {
      co_await wake->wait_for(scaled);
    } else {
      asio::steady_timer timer(co_await asio::this_coro::executor, scaled);
      co_await timer.async_wait(asio::use_awaitable);
    }
    // Checked again after the wait, since stop() may have been called meanwhile. Throwing here
    // unwinds the loop instead of letting it begin another round.
    if (stop_) throw Cancelled();
  }
  // Sets the flag and wakes nothing: a running pause notices it when its wait ends, or within
  // about 20 milliseconds when held.
  void stop() { stop_ = true; }
  std::vector<double> pauses() {
    std::lock_guard lock(mutex_);
    return pauses_;
  }

 private:
  double scale_;
  bool hold_;
  std::atomic<bool> stop_{false};
  // Guards now_ and pauses_, which the loop's thread writes and the test thread reads.
  std::mutex mutex_;
  double now_ = 0;
  std::vector<double> pauses_;
};

// Output lines collected from the sidecar's thread.
class SharedLines {
 public:
  SharedLines()
      : sink_([this](std::string_view line) {
          std::lock_guard lock(mutex_);
          lines_.emplace_back(line);
        }) {}
  // Returns a copy, so the caller can go through the lines while the sidecar keeps logging.
  std::vector<std::string> raw() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Every line collected so far is parsed, so each must be a JSON object; anything else throws and
  // fails the test.
  std::vector<Json> logs(std::string_view message) {
    std::vector<Json> out;
    for (const auto& l : raw()) {
      auto j = Json::parse(l);
      if (j.value("message", "") == message) out.push_back(j);
    }
    return out;
  }

 private:
  // The sink comes last on purpose. Members are built in this order and destroyed in reverse, so
  // the callback never runs without its mutex and vector.
  std::mutex mutex_;
  std::vector<std::string> lines_;
  ScopedLineSink sink_;
};

// The reconnect loop over run_once on its own thread, as the program runs it (commands parsed on a
// thread of their own, which ends after the loop).
class SidecarThread {
 public:
  // The thread is started as the last step, once the clock, the settings and the parse executor
  // are in place, because the loop uses them at once through `this`.
  SidecarThread(Settings settings, double scale = 0.001, bool hold = false)
      : clock_(scale, hold), settings_(std::move(settings)) {
    deps_.clock = &clock_;
    deps_.parse_executor = parse_thread_.get_executor();
    thread_ = std::thread([this] {
      try {
        run_to_end(run_with_reconnect([this] { return run_once(settings_, deps_); }, clock_));
      } catch (const Cancelled&) {
      }
    });
  }
  // The clock has to be stopped before the join, since the reconnect loop would otherwise keep
  // retrying and the join would not return. The members go only after the loop has ended, so the
  // parse thread outlives its last use.
  ~SidecarThread() {
    clock_.stop();
    thread_.join();
  }
  ScaledClock& clock() { return clock_; }

 private:
  ScaledClock clock_;
  Settings settings_;
  asio::thread_pool parse_thread_{1};
  VisionDeps deps_;
  std::thread thread_;
};

// The settings of a clean environment (the caller holds a CleanVisionEnv) with these values.
Settings settings_for(const std::string& address, const std::string& secret) {
  // Reads the environment, so the values not set below are the defaults only while the caller's
  // CleanVisionEnv is alive.
  auto s = load_settings();
  EXPECT_TRUE(s);
  s->core_url = address;
  s->service_secret = secret;
  s->service_id = "kiosk-test";
  return *s;
}

const std::string kSecret = "q9-S3cret-Value_x";

// Waits until the core has received a message that `match` accepts; returns its index.
template <typename F>
std::optional<std::size_t> wait_for_message(const TestVisionCore& core, F match, std::size_t from = 0) {
  std::optional<std::size_t> found;
  pellora::testing::eventually(
      [&] {
        auto messages = core.messages();
        for (std::size_t i = from; i < messages.size(); ++i) {
          if (match(messages[i])) {
            found = i;
            return true;
          }
        }
        return false;
      },
      std::chrono::seconds(20));
  return found;
}

TEST(VisionConnection, SendsBearerAndAnnouncesItself) {
  CleanVisionEnv env;
  SharedLines lines;
  TestVisionCore core;
  // The address carries user info and a token so that two things can be told apart: the query must
  // reach the core in the request target, while the logged coreUrl must show neither.
  std::string address = "ws://user:pw@127.0.0.1:" + std::to_string(core.port()) + "/ws/vision?token=abc";
  {
    // The inner block ends the sidecar before the checks, so no further messages or log lines
    // arrive while they run.
    SidecarThread sidecar(settings_for(address, kSecret));
    ASSERT_TRUE(core.wait_messages(4));
  }
  auto upgrades = core.upgrades();
  ASSERT_GE(upgrades.size(), 1u);
  EXPECT_EQ(upgrades[0].authorization, "Bearer " + kSecret);
  EXPECT_EQ(upgrades[0].target, "/ws/vision?token=abc");
  auto messages = core.messages();
  EXPECT_EQ(messages[0]["type"], "vision.ready");
  EXPECT_EQ(messages[0]["serviceId"], "kiosk-test");
  EXPECT_EQ(messages[1]["type"], "vision.camera.connected");
  EXPECT_EQ(messages[2]["type"], "vision.health");
  EXPECT_EQ(messages[3]["type"], "vision.health");

  auto connected = lines.logs("vision connected");
  ASSERT_GE(connected.size(), 1u);
  EXPECT_EQ(connected[0]["coreUrl"], "ws://127.0.0.1:" + std::to_string(core.port()) + "/ws/vision");
  EXPECT_EQ(connected[0]["provider"], "mock");
  EXPECT_EQ(connected[0]["mode"], "MOTION_ONLY");
  for (const auto& line : lines.raw()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
}

TEST(VisionConnection, ReconnectsTwoSecondsAfterTheCoreCloses) {
  CleanVisionEnv env;
  SharedLines lines;
  TestVisionCore core;
  SidecarThread sidecar(settings_for(core.address(), kSecret));
  ASSERT_TRUE(core.wait_messages(4));
  core.close_current();
  ASSERT_TRUE(core.wait_upgrades(2));
  // The second connection starts afresh with the whole start sequence.
  auto second_ready = wait_for_message(
      core, [](const Json& m) { return m["type"] == "vision.ready"; }, 1);
  ASSERT_TRUE(second_ready);
  // An index i needs i + 2 messages before entry i + 1 can be read.
  ASSERT_TRUE(core.wait_messages(*second_ready + 2));
  EXPECT_EQ(core.messages()[*second_ready + 1]["type"], "vision.camera.connected");
  auto pauses = sidecar.clock().pauses();
  // The recorded value is the delay that was asked for; the real wait was about 2 milliseconds.
  EXPECT_NE(std::find(pauses.begin(), pauses.end(), 2.0), pauses.end());
  auto disconnected = lines.logs("vision websocket disconnected");
  ASSERT_GE(disconnected.size(), 1u);
  EXPECT_EQ(disconnected[0]["severity"], "error");
}

// The run's pauses never end by themselves here: only seeing the core's close at once ends the run,
// and the next connection follows after the reconnect delay alone.
TEST(VisionConnection, TheCoresCloseEndsTheRunAtOnce) {
  CleanVisionEnv env;
  SharedLines lines;
  TestVisionCore core;
  SidecarThread sidecar(settings_for(core.address(), kSecret), 0.001, /*hold=*/true);
  ASSERT_TRUE(core.wait_messages(4));
  // The count doubles as an index: with n pauses recorded so far, entry n is the next one to be
  // asked for.
  std::size_t pauses_before = sidecar.clock().pauses().size();
  core.close_current(1001, "core stopping");
  ASSERT_TRUE(core.wait_upgrades(2));
  auto pauses = sidecar.clock().pauses();
  ASSERT_GT(pauses.size(), pauses_before);
  EXPECT_EQ(pauses[pauses_before], 2.0) << "the reconnect delay is the next pause after the close";
  ASSERT_TRUE(pellora::testing::eventually([&] { return !lines.logs("vision websocket disconnected").empty(); }));
  auto disconnected = lines.logs("vision websocket disconnected");
  EXPECT_EQ(disconnected[0]["error"], "connection closed by the core with code 1001 (core stopping)");
}

// A message over the size limit is refused with one log line; the connection goes on.
TEST(VisionConnection, OversizedMessagesAreRefusedAndTheConnectionLasts) {
  CleanVisionEnv env;
  SharedLines lines;
  TestVisionCore core;
  SidecarThread sidecar(settings_for(core.address(), kSecret));
  ASSERT_TRUE(core.wait_messages(4));
  // Valid JSON, white space after the command taking it past the limit.
  std::string oversized = R"({"type":"vision.mode.set","payload":{"mode":"OFF"}})" + std::string(kMaxCommandBytes, ' ');
  core.send(oversized);
  core.send(R"({"type":"vision.mode.set","payload":{"mode":"IDENTIFICATION"}})");
  // The second command serves as a marker. Its answer shows that the connection survived and that
  // the earlier message has already been dealt with, so the absence of OFF below means something.
  auto reply = wait_for_message(core, [](const Json& m) { return m["payload"].value("mode", "") == "IDENTIFICATION"; });
  ASSERT_TRUE(reply);
  for (const auto& m : core.messages()) EXPECT_NE(m["payload"].value("mode", ""), "OFF");
  auto refused = lines.logs("vision command refused");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["severity"], "error");
  EXPECT_EQ(refused[0]["reason"], "message too big");
  EXPECT_EQ(refused[0]["bytes"], oversized.size());
  EXPECT_EQ(refused[0]["limit"], kMaxCommandBytes);
  EXPECT_EQ(core.upgrades().size(), 1u) << "no reconnect";
  EXPECT_TRUE(lines.logs("vision websocket disconnected").empty());
}

TEST(VisionConnection, RefusedHandshakeIsLoggedAndRetried) {
  CleanVisionEnv env;
  SharedLines lines;
  TestVisionCore core;
  core.set_refusing(true);
  SidecarThread sidecar(settings_for(core.address(), kSecret));
  // The core counts refused upgrades too, so two of them prove a retry after the first refusal.
  // Only then is the core told to accept, and the same loop must connect by itself.
  ASSERT_TRUE(core.wait_upgrades(2));
  core.set_refusing(false);
  ASSERT_TRUE(core.wait_messages(4));
  auto disconnected = lines.logs("vision websocket disconnected");
  ASSERT_GE(disconnected.size(), 2u);
  EXPECT_EQ(disconnected[0]["error"], "websocket handshake refused: HTTP 401");
  for (const auto& line : lines.raw()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
  auto pauses = sidecar.clock().pauses();
  ASSERT_GE(pauses.size(), 2u);
  EXPECT_EQ(pauses[0], 2.0);
  EXPECT_EQ(pauses[1], 2.0);
}

TEST(VisionConnection, NoCoreListening) {
  CleanVisionEnv env;
  SharedLines lines;
  unsigned short port;
  {
    // Starting a core and letting it go yields a port that was free a moment ago, on which nothing
    // listens any more.
    TestVisionCore gone;
    port = gone.port();
  }
  SidecarThread sidecar(settings_for("ws://127.0.0.1:" + std::to_string(port) + "/ws/vision", kSecret));
  ASSERT_TRUE(pellora::testing::eventually([&] { return lines.logs("vision websocket disconnected").size() >= 2; }));
  auto line = lines.logs("vision websocket disconnected")[0];
  EXPECT_NE(line["error"].get<std::string>().find("cannot connect to 127.0.0.1:"), std::string::npos) << line;
}

// Each address is turned down by connect() with its own text, so no core is needed. Building the
// client does not fail; a bad address is reported only when connecting.
TEST(VisionConnection, BadAddressesFailClearly) {
  struct Case {
    std::string address;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:1/ws/vision", "address scheme is not ws"},
      {"wss://127.0.0.1:1/ws/vision", "address scheme wss is not supported (expected ws://)"},
      {"127.0.0.1:1/ws/vision", "address has no scheme (expected ws://)"},
      {"ws://127.0.0.1:99999/ws/vision", "address has an invalid port"},
      {"ws:///ws/vision", "address has no host"},
      {"ws://127.0.0.1:1/ws vision", "address path holds a space or control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    VisionWebSocketClient client(c.address, kSecret);
    auto status = run_to_end(client.connect());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text, c.error);
  }
  // The secret goes into a header line, where a line break would end that line and start another
  // header. The client therefore fails before any request is sent, and the text does not repeat
  // the secret.
  VisionWebSocketClient client("ws://127.0.0.1:1/ws/vision", "line\r\nx-injected: 1");
  auto status = run_to_end(client.connect());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, "the vision secret holds a line break or control character");
}

// User info, query and fragment are cut while host, port and path stay. The last case shows that
// the cut also works on text without a scheme.
TEST(VisionConnection, RedactedAddresses) {
  EXPECT_EQ(redact_address("ws://u:p@host:1/ws/vision?secret=x#f"), "ws://host:1/ws/vision");
  EXPECT_EQ(redact_address("ws://host/ws/vision"), "ws://host/ws/vision");
  EXPECT_EQ(redact_address("u:p@host:1/x?y"), "host:1/x");
}

TEST(VisionConnection, CommandsFromTheCoreAreAnswered) {
  CleanVisionEnv env;
  SharedLines lines;
  TestVisionCore core;
  SidecarThread sidecar(settings_for(core.address(), kSecret));
  ASSERT_TRUE(core.wait_messages(4));
  // Text that is not JSON and JSON that is not an object come first. The answers to the later
  // commands show that neither one ends the connection.
  core.send("not json");
  core.send(R"([1,2])");
  core.send(R"({"type":"vision.mode.set","payload":{"mode":"IDENTIFICATION"}})");
  auto reply = wait_for_message(core, [](const Json& m) { return m["payload"].value("mode", "") == "IDENTIFICATION"; });
  ASSERT_TRUE(reply);
  EXPECT_EQ(core.messages()[*reply]["type"], "vision.health");
  core.send(R"({"type":"vision.camera.list"})");
  auto list = wait_for_message(core, [](const Json& m) { return m["payload"].contains("cameras"); });
  ASSERT_TRUE(list);
  EXPECT_EQ(core.messages()[*list]["payload"]["cameras"][0]["id"], "mock-camera-01");
}

}  // namespace
}  // namespace pellora::vision::testing
