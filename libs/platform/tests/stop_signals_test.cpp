#include "pellora/platform/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

using namespace pellora::platform;

TEST(StopSignals, EachSignalOnlySetsTheFlag) {
  auto flag = make_shutdown_flag();
  ASSERT_TRUE(install_stop_handler(flag));
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    flag->store(false);  // only the test resets it, to see each signal on its own
    ASSERT_EQ(::raise(sig), 0);
    EXPECT_TRUE(flag->load()) << sig;
  }
  auto again = install_stop_handler(make_shutdown_flag());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, "Ctrl-C error: Ctrl-C signal handler already registered");
}
