/*
 * Tests the channel that carries start-up progress from the supervisor to the splash window. The
 * sender side clamps, logs and queues messages; the receiver side takes them in order until a
 * final message or the closing of the channel. The sender can also wait for the receiver to go
 * away, which is how it learns that the window has ended.
 */
#include <thread>

#include "log.h"
#include "splash/progress.h"
#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::common::Json;

TEST(Progress, ClampsLogsAndDeliversInOrder) {
  ScratchDir dir;
  ScopedEnv logdir("PELLORA_LOG_DIR", dir.path().string());
  auto [sender, receiver] = make_progress_channel();
  bootstrap_progress(sender, "Konfiguration wird geladen", 3);
  bootstrap_progress_owned(sender, "zu viel", 150);
  bootstrap_finish(sender, "Pellora ist bereit.");
  BootstrapProgress m;
  std::vector<std::tuple<std::string, unsigned, bool>> got;
  // Everything was queued beforehand, so a zero wait is enough, and the loop ends at the first
  // result that is not a message.
  while (receiver.receive(m, std::chrono::milliseconds(0)) == ProgressChannel::RecvStatus::Message) {
    got.emplace_back(m.text, m.percent, m.done);
  }
  // The 150 arrives as 100 with `done` still false: reaching 100 percent does not finish the
  // progress, only the finishing call does.
  EXPECT_EQ(
      got, (decltype(got){
               {"Konfiguration wird geladen", 3, false}, {"zu viel", 100, false}, {"Pellora ist bereit.", 100, true}}));
  auto lines = read_lines(dir / "supervisor.log.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Json::parse(lines[1])["message"], "bootstrap progress 100% zu viel");
  EXPECT_EQ(Json::parse(lines[2])["message"], "bootstrap finished Pellora ist bereit.");
}

TEST(Progress, DrainEndsOnFinalMessageOrClose) {
  {
    auto [sender, receiver] = make_progress_channel();
    std::thread t([r = std::move(receiver)]() mutable { drain_progress(r); });
    sender.send({"a", 1, false});
    sender.send({"done", 100, true});
    // Returns only if draining stopped at the final message, since the sender is still open here.
    // In the second block, destroying the moved sender is what ends it.
    t.join();
    sender.send({"after", 5, false});  // the receiver is gone: ignored
  }
  {
    auto [sender, receiver] = make_progress_channel();
    std::thread t([r = std::move(receiver)]() mutable { drain_progress(r); });
    { ProgressSender gone = std::move(sender); }
    t.join();
  }
}

TEST(Progress, TheSenderSeesTheWindowEnd) {
  auto [sender, receiver] = make_progress_channel();
  // While the splash thread holds its end, the wait gives up.
  EXPECT_FALSE(sender.wait_for_window_end(std::chrono::milliseconds(10)));
  std::thread t([r = std::move(receiver)]() mutable { drain_progress(r); });
  sender.send({"Pellora ist bereit.", 100, true});
  EXPECT_TRUE(sender.wait_for_window_end(std::chrono::minutes(1)));
  t.join();
  // A sender without a channel has no window to wait for, so it reports the end even with a zero
  // limit.
  EXPECT_TRUE(ProgressSender(nullptr).wait_for_window_end(std::chrono::milliseconds(0)));
}
