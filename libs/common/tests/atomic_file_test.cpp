/*
 * Checks what the atomic writers leave on disk (content, mode, no temporary file) and what the
 * readers refuse. Each test calls temp_dir first for an empty folder of its own, which stays
 * behind afterwards and is cleared when the same name comes up again. Most tests both write and
 * read through the code under test, so a fault in one shared function can fail several of them.
 */
#include "pellora/common/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace pellora::common;
namespace fs = std::filesystem;

namespace {
// The process id and test name keep parallel runs apart. Call it only inside a running test:
// current_test_info returns null elsewhere.
fs::path temp_dir() {
  fs::path d = fs::temp_directory_path() / ("pellora-common-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
}  // namespace

TEST(AtomicFile, WritesIndentedJsonAndLeavesNoTemporary) {
  auto dir = temp_dir();
  OrderedJson v = {{"b", 1}, {"a", {{"x", nullptr}}}};
  ASSERT_TRUE(write_json_atomic(dir / "f.json", v, true));
  // "b" stays before "a": keys keep their order of insertion and are not sorted. The last argument
  // of the writer decides the final newline, present here and absent in the second write.
  EXPECT_EQ(read_file(dir / "f.json").value(), "{\n  \"b\": 1,\n  \"a\": {\n    \"x\": null\n  }\n}\n");
  ASSERT_TRUE(write_json_atomic(dir / "f.json", OrderedJson{{"c", 2}}, false));
  EXPECT_EQ(read_file(dir / "f.json").value(), "{\n  \"c\": 2\n}");
  // Exactly one directory entry is left after two writes, so neither left its temporary file and
  // the second replaced the first.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(AtomicFile, FailureKeepsOldContentAndNamesPath) {
  auto dir = temp_dir();
  ASSERT_TRUE(write_file_atomic(dir / "f", "old"));
  // The temporary file's folder does not exist: the write fails, the target stays as it was.
  auto s = write_file_atomic(dir / "f", "new", dir / "missing" / "f.tmp");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, ErrorKind::Io);
  // "missing" occurs only in the temporary file's path, so the error has to name that path and not
  // the target's.
  EXPECT_NE(s.error().text.find("missing"), std::string::npos);
  EXPECT_EQ(read_file(dir / "f").value(), "old");
}

TEST(AtomicFile, Utf8ReadRefusesInvalidBytes) {
  auto dir = temp_dir();
  // The byte 0xFF occurs nowhere in valid UTF-8; the plain writer takes it all the same.
  ASSERT_TRUE(write_file_atomic(dir / "bad", "ab\xFF"));
  auto r = read_file_utf8(dir / "bad");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text.find("valid UTF-8"), std::string::npos);
  EXPECT_FALSE(read_file(dir / "nope"));
}

TEST(AtomicFile, ModeIsSetEvenOverAnOldTemporary) {
  auto dir = temp_dir();
  // A temporary left behind with wide bits must not pass them on.
  ASSERT_TRUE(write_file_atomic(dir / "old.tmp", "stale"));
  ::chmod((dir / "old.tmp").c_str(), 0666);
  ASSERT_TRUE(write_file_atomic(dir / "secret", "token", dir / "old.tmp", 0600));
  // Compares all permission bits, so anything left of the old 0666 fails the test, not only a
  // missing owner bit.
  EXPECT_EQ(fs::status(dir / "secret").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_file(dir / "secret").value(), "token");
}

TEST(AtomicFile, RegularFileReadRefusesWhatIsNoSmallRegularFile) {
  auto dir = temp_dir();
  ASSERT_TRUE(write_file_atomic(dir / "ok.json", "{}"));
  // One byte above the limit of 65536 passed to the reader below.
  ASSERT_TRUE(write_file_atomic(dir / "big.json", std::string(65537, ' ')));
  ASSERT_TRUE(write_file_atomic(dir / "bad.json", "\xFF"));
  ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.json");
  // Points to a file that reads well by itself, so the refusal can only come from the link.
  fs::create_symlink(dir / "ok.json", dir / "link.json");
  fs::create_directory(dir / "folder.json");
  struct Case {
    const char* name;
    const char* error;  // nullptr: reads
  } cases[] = {
      {"ok.json", nullptr},
      {"big.json", "larger than 65536 bytes"},
      {"bad.json", "stream did not contain valid UTF-8"},
      // Opening a FIFO without a writer would wait for one; /dev/zero would never end.
      {"fifo.json", "not a regular file"},
      {"zero.json", "is a symbolic link"},
      {"link.json", "is a symbolic link"},
      {"folder.json", "not a regular file"},
      {"missing.json", "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    auto r = read_regular_file_utf8(dir / c.name, 65536);
    if (!c.error) {
      ASSERT_TRUE(r) << r.error().text;
      EXPECT_EQ(*r, "{}");
      continue;
    }
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, ErrorKind::Io);
    // Compares the whole text, path included, so a case cannot pass by failing for another reason.
    EXPECT_EQ(r.error().text, (dir / c.name).string() + ": " + c.error);
  }
}

TEST(AtomicFile, LinkAtTheTemporaryNameIsReplacedNotFollowed) {
  auto dir = temp_dir();
  ASSERT_TRUE(write_file_atomic(dir / "victim", "untouched"));
  // The link sits where the write below puts its temporary file, as no other name is passed.
  // Writing through it would change "victim".
  fs::create_symlink(dir / "victim", dir / "f.tmp");
  ASSERT_TRUE(write_file_atomic(dir / "f", "new"));
  EXPECT_EQ(read_file(dir / "victim").value(), "untouched");
  EXPECT_EQ(read_file(dir / "f").value(), "new");
  // symlink_status looks at the name itself, so even a dangling link would be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "f.tmp")));
}
