/*
 * Tests the pump that turns a child's raw output into JSON log records. Each test feeds bytes
 * through a real pipe, lets the pump run until the input ends or an error stops it, and reads the
 * resulting files from a scratch folder. The stream name selects the log file and the default
 * severity.
 */
#include <thread>

#include "log.h"
#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::common::Json;

namespace {

// Feeds `input` through a pipe into a pump and returns the pump's result.
pellora::common::Status pump_text(const PumpTarget& target, const std::string& input) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // Writes from a second thread because a pipe holds only a limited amount: the overlong input
  // would block the writer for good if nothing were reading yet. Closing the write end afterwards
  // gives the pump its end of input.
  std::thread writer([&] {
    std::size_t off = 0;
    while (off < input.size()) {
      ssize_t n = ::write(fds[1], input.data() + off, std::min<std::size_t>(input.size() - off, 1000));
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  auto s = pump_child_output(target, fds[0]);
  writer.join();
  return s;
}

PumpTarget target_in(const ScratchDir& dir, std::string stream, LogSettings settings = {}) {
  return {dir.path() / "logs", "core", std::move(stream), "rid", 99, settings};
}

}  // namespace

// Seven line ends' worth of input yields four records: blank lines and those of only white space
// are dropped, CR is removed before LF but kept inside a line, and the last line counts without a
// line end. A JSON line supplies its own message and severity.
TEST(Pump, LinesBlankLinesAndLineEndings) {
  ScratchDir dir;
  ASSERT_TRUE(
      pump_text(target_in(dir, "stdout"), "first\r\n \t \n\nin\rside\r\n{\"level\":\"warn\",\"msg\":\"j\"}\nlast"));
  auto lines = read_lines(dir / "logs/core.log.jsonl");
  ASSERT_EQ(lines.size(), 4u);
  std::vector<std::string> messages;
  messages.reserve(lines.size());
  for (auto& l : lines) messages.push_back(Json::parse(l)["message"]);
  EXPECT_EQ(messages, (std::vector<std::string>{"first", "in\rside", "j", "last"}));
  EXPECT_EQ(Json::parse(lines[2])["severity"], "warn");
  EXPECT_EQ(Json::parse(lines[0])["pid"], 99);
}

TEST(Pump, StderrGoesToErrFileWithErrorDefault) {
  ScratchDir dir;
  ASSERT_TRUE(pump_text(target_in(dir, "stderr"), "oops\n"));
  auto lines = read_lines(dir / "logs/core.err.log.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Json::parse(lines[0])["severity"], "error");
}

// Lines before the bad byte are already written and stay, while the bad line and those after it
// are not logged.
TEST(Pump, InvalidUtf8EndsThePumpAfterEarlierLines) {
  ScratchDir dir;
  auto s = pump_text(target_in(dir, "stdout"), "good\nbad \xFF\nnever\n");
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().text.find("UTF-8"), std::string::npos);
  EXPECT_EQ(read_lines(dir / "logs/core.log.jsonl").size(), 1u);
}

TEST(Pump, OverlongLineIsCutAndMarked) {
  ScratchDir dir;
  std::string huge(kMaxChildLineBytes + 5000, 'x');
  // The cap falls between the two bytes of this character, so the cut moves back by one to keep
  // the text valid UTF-8. The message therefore has kMaxChildLineBytes - 1 bytes.
  huge[kMaxChildLineBytes - 1] = '\xC3';  // a two-byte character straddling the cap
  huge[kMaxChildLineBytes] = '\xA4';
  ASSERT_TRUE(pump_text(target_in(dir, "stdout"), huge + "\nafter\n"));
  auto lines = read_lines(dir / "logs/core.log.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  auto first = Json::parse(lines[0]);
  EXPECT_EQ(first["message"].get<std::string>().size(), kMaxChildLineBytes - 1);
  EXPECT_EQ(first["fields"]["truncated"], true);
  EXPECT_EQ(Json::parse(lines[1])["message"], "after");
}

TEST(Pump, RotatesByRunningSize) {
  ScratchDir dir;
  // With these settings every record ends up alone in its file: c in the current one, b in `.1`
  // and a in `.2`.
  ASSERT_TRUE(pump_text(target_in(dir, "stdout", {1, 2}), "a\nb\nc\n"));
  EXPECT_EQ(read_lines(dir / "logs/core.log.jsonl").size(), 1u);
  EXPECT_EQ(read_lines(dir / "logs/core.log.jsonl.1").size(), 1u);
  EXPECT_EQ(read_lines(dir / "logs/core.log.jsonl.2").size(), 1u);
  EXPECT_EQ(Json::parse(read_lines(dir / "logs/core.log.jsonl").at(0))["message"], "c");
}

TEST(Pump, UnwritableFolderIsAnError) {
  ScratchDir dir;
  write_text(dir / "file", "x");
  // The path runs through a regular file, so the log folder cannot be created.
  PumpTarget t{dir / "file" / "logs", "core", "stdout", "rid", 1, {}};
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[1]);
  EXPECT_FALSE(pump_child_output(t, fds[0]));
}

TEST(Pump, DeeplyNestedLineIsLoggedAsPlainText) {
  ScratchDir dir;
  // About 200 KB: well under the line cap, far too deep for a recursive writer.
  std::string deep = "{\"msg\":\"deep\",\"f\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  std::string ok_line = "{\"msg\":\"nested\",\"f\":" + std::string(10, '[') + std::string(10, ']') + "}";
  ASSERT_TRUE(pump_text(target_in(dir, "stdout"), deep + "\n" + ok_line + "\n"));
  auto lines = read_lines(dir / "logs/core.log.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  auto first = Json::parse(lines[0]);
  // The whole raw line becomes the message and no fields are taken from it, whereas the line with
  // ten levels is still parsed as JSON.
  EXPECT_EQ(first["message"], deep);
  EXPECT_EQ(first["fields"], Json::object());
  auto second = Json::parse(lines[1]);
  EXPECT_EQ(second["message"], "nested");
  EXPECT_EQ(second["fields"]["f"].dump(), std::string(10, '[') + std::string(10, ']'));
}
