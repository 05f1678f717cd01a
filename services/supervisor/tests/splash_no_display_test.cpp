// Without a display the splash drains its channel and the question dialog answers for itself.
#include <thread>

#include "pellora/platform/message_box.h"
#include "splash/splash_window.h"
#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;

// Two rounds in their own scopes: one ends on a final message, the other on a closed channel.
TEST(SplashWithoutDisplay, DrainsUntilTheFinalMessageOrTheClose) {
  // std::nullopt leaves DISPLAY unset, so the window code has no X server to reach.
  ScopedEnv no_display("DISPLAY", std::nullopt);
  {
    auto [sender, receiver] = make_progress_channel();
    std::thread t([r = std::move(receiver)]() mutable { run_bootstrap_window(std::move(r), SplashAssets{}); });
    // The false flag marks a message that is not the last, so the drain goes on after it.
    sender.send({"Konfiguration wird geladen", 3, false});
    sender.send({"Pellora ist bereit.", 100, true});
    t.join();
  }
  {
    auto [sender, receiver] = make_progress_channel();
    // join() returns only if the loop also ends when the sender is destroyed without having sent
    // anything.
    std::thread t([r = std::move(receiver)]() mutable { run_bootstrap_window(std::move(r), SplashAssets{}); });
    { ProgressSender gone = std::move(sender); }
    t.join();
  }
}

TEST(SplashWithoutDisplay, RuntimeDialogAnswersNo) {
  ScopedEnv no_display("DISPLAY", std::nullopt);
  EXPECT_EQ(pellora::platform::ask_yes_no({"Titel", "Text", "Ja", "Nein"}), pellora::platform::DialogAnswer::NoDisplay);
}
