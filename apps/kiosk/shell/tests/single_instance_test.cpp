/*
 * Exercises the single-instance lock and the message passed from a later start to the first one.
 * Each test gets an empty folder of its own, where the first acquire for a key becomes primary and
 * later ones do not while it lives. The primary listens and accepts, and the others hand over
 * their message and wait for a status.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>

#include "pellora/kiosk/single_instance.h"

namespace pellora::kiosk {
namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; SetUp clears what an
    // earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("kiosk-instance-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SingleInstanceTest, SecondStartHandsOverToTheFirst) {
  auto first = SingleInstance::acquire(dir_, "k");
  ASSERT_TRUE(first.has_value()) << first.error().text;
  ASSERT_TRUE(first->primary());
  // Both handles live in one process, so the lock has to conflict between handles and not merely
  // between processes.
  auto second = SingleInstance::acquire(dir_, "k");
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->primary());

  // The sender runs on its own thread so that this one is free to poll and accept; on one thread,
  // neither side could answer the other.
  auto sent = std::async(std::launch::async,
                         [&] { return second->hand_over(R"({"cwd":"/"})", std::chrono::seconds(5)); });
  pollfd p{first->listen_fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  auto message = first->accept_hand_over();
  ASSERT_TRUE(message.has_value()) << message.error().text;
  EXPECT_EQ(*message, R"({"cwd":"/"})");
  auto status = sent.get();
  EXPECT_TRUE(status.has_value()) << status.error().text;

  // Another key is another application.
  auto other = SingleInstance::acquire(dir_, "other");
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(other->primary());
}

TEST_F(SingleInstanceTest, LockIsFreedWhenTheFirstEnds) {
  {
    auto first = SingleInstance::acquire(dir_, "k");
    ASSERT_TRUE(first && first->primary());
  }
  // The block above has destroyed the first holder, so the same key can become primary again.
  auto again = SingleInstance::acquire(dir_, "k");
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->primary());
}

TEST_F(SingleInstanceTest, HandOverWithoutAListenerFailsInTime) {
  auto first = SingleInstance::acquire(dir_, "k");
  ASSERT_TRUE(first && first->primary());
  auto second = SingleInstance::acquire(dir_, "k");
  ASSERT_TRUE(second && !second->primary());
  fs::remove(dir_ / "k.sock");  // nobody can be reached any more
  auto status = second->hand_over("{}", std::chrono::milliseconds(200));
  EXPECT_FALSE(status.has_value());
}

TEST_F(SingleInstanceTest, DefaultFolderIsTheUsersRuntimeFolder) {
  ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  EXPECT_EQ(*SingleInstance::default_dir(), dir_);
  ::setenv("XDG_RUNTIME_DIR", (dir_ / "missing").c_str(), 1);
  auto fallback = SingleInstance::default_dir();
  ASSERT_TRUE(fallback.has_value()) << fallback.error().text;
  struct stat st {};
  ASSERT_EQ(::stat(fallback->c_str(), &st), 0);
  // The mask drops the file type bits; what remains must give access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace pellora::kiosk
