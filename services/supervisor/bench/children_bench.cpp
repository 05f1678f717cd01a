// Supervisor benchmarks on the real binary with four fake children:
//   crash-to-restart latency at the first back-off step (target: within 150 ms of the back-off),
//   resident memory of the supervisor while it supervises four children (target: at most 16 MB),
//   CPU use while idle (target: below 0.2 % of one core; default window 30 s).
// Usage: supervisor_bench [--idle-seconds N]. Exits 1 when a target is missed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/bench_main.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using Json = nlohmann::json;

namespace {

const std::string kSupervisor = PELLORA_SUPERVISOR_BIN;
const std::string kFake = PELLORA_FAKE_CHILD_BIN;

// A file that cannot be opened gives an empty string, and the callers below treat that as "not
// there".
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives a null value when the file is missing, empty or not yet complete JSON. Indexing a null
// value by key yields null again, so a caller can compare ["ui"]["status"] without checking first
// and simply gets no match.
Json runtime(const fs::path& dir) {
  std::string text = read_text(dir / "runtime/runtime.json");
  if (text.empty()) return Json();
  try {
    return Json::parse(text);
  } catch (...) {
    return Json();
  }
}

template <typename F>
bool wait_until(F&& pred, milliseconds limit) {
  // The steady clock keeps the limit right when the system time is changed. The predicate runs
  // about every 2 ms, which is also how late a change may be noticed.
  auto deadline = steady_clock::now() + limit;
  while (steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return false;
}

// RFC 3339 UTC ("...Z") to system time.
system_clock::time_point parse_utc(const std::string& text) {
  std::tm tm{};
  int frac_start = 0;
  std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
              &tm.tm_sec, &frac_start);
  // std::tm counts years from 1900 and months from 0.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // timegm reads the fields as UTC; mktime would apply the local time zone and shift the result.
  auto t = system_clock::from_time_t(::timegm(&tm));
  long long nanos = 0;
  int digits = 0;
  if (text[frac_start] == '.') {
    for (size_t i = frac_start + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits)
      nanos = nanos * 10 + (text[i] - '0');
    // Pads the fraction to nanoseconds: ".25" is read as 25 with two digits, and seven more zeros
    // make it 250000000.
    for (; digits < 9; ++digits) nanos *= 10;
  }
  return t + duration_cast<system_clock::duration>(nanoseconds(nanos));
}

// CPU time of all threads of `pid`, from the scheduler's nanosecond counters.
nanoseconds cpu_time(pid_t pid) {
  nanoseconds total{0};
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::istringstream in(read_text(task.path() / "schedstat"));
    long long ns = 0;
    // The first number is the time spent on the CPU in nanoseconds. A thread that ends during the
    // listing leaves an empty text and adds nothing.
    if (in >> ns) total += nanoseconds(ns);
  }
  return total;
}

// A "Name:   123 kB" value of /proc/<pid>/smaps_rollup; -1 when absent.
long rollup_kib(pid_t pid, const std::string& name) {
  std::istringstream in(read_text("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  for (std::string line; std::getline(in, line);) {
    // The colon is part of the match, so "Pss" does not also take a line such as "Pss_Anon:". atol
    // skips the spaces before the number and stops at the unit.
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return -1;
}

// Resident KiB per mapped file (anonymous memory under its bracketed name or "[anon]"), largest first.
std::vector<std::pair<std::string, long>> rss_by_mapping(pid_t pid) {
  std::map<std::string, long> sums;
  std::istringstream in(read_text("/proc/" + std::to_string(pid) + "/smaps"));
  std::string current = "[anon]";
  for (std::string line; std::getline(in, line);) {
    // A mapping's header comes before its fields, so this size belongs to the name read last.
    if (line.rfind("Rss:", 0) == 0) {
      sums[current] += std::atol(line.c_str() + 4);
    } else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
               line.find('-') != std::string::npos && line.find(':') > line.find(' ')) {
      // Header lines look like "7f12-7f34 r-xp 00000000 08:01 123 /lib/x.so": the first colon
      // comes after the first space. In field lines such as "AnonHugePages: 0 kB", which also
      // start with a hex digit, it comes before.
      std::istringstream header(line);
      std::string range, perms, offset, dev, inode, name;
      header >> range >> perms >> offset >> dev >> inode >> name;
      // A file is usually mapped in several pieces; the shared name adds them up in one entry.
      current = name.empty() ? "[anon]" : fs::path(name).filename().string();
    }
  }
  std::vector<std::pair<std::string, long>> out(sums.begin(), sums.end());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

int run_benches(int argc, char** argv) {
  long idle_seconds = 30;
  // Stops one short of the end, so the option without a value after it is ignored and the default
  // stays.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--idle-seconds") idle_seconds = std::atol(argv[i + 1]);
  }
  fs::path dir = fs::temp_directory_path() / ("pellora-sup-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);

  pid_t sup = ::fork();
  if (sup == 0) {
    // Failures in the child leave through _exit, so it does not run the parent's exit handlers or
    // flush its copied output buffers.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("PELLORA_INSTALL_ROOT", dir.c_str(), 1);
    ::setenv("PELLORA_CORE_COMMAND", (kFake + " core").c_str(), 1);
    ::setenv("PELLORA_AGENT_COMMAND", (kFake + " agent").c_str(), 1);
    ::setenv("PELLORA_VISION_COMMAND", (kFake + " vision").c_str(), 1);
    ::setenv("PELLORA_UI_COMMAND", (kFake + " ui").c_str(), 1);
    ::setenv("PELLORA_RESTART_MAX_FAILURES", "1000", 1);
    ::setenv("PELLORA_RESTART_MAX_BACKOFF_SECONDS", "1", 1);
    ::setenv("PELLORA_MIGRATIONS_DIR", PELLORA_MIGRATIONS_DIR, 1);  // a real start runs the migrations
    // Keeps the supervisor's output out of the report; its error text goes to a file that is
    // printed if it does not become ready.
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen((dir / "stderr.txt").c_str(), "w", stderr))
      ::_exit(126);
    ::execl(kSupervisor.c_str(), kSupervisor.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool ok = true;
  // Each return below goes through here. The folder is removed only after the wait, when the
  // supervisor has ended and no longer writes to it.
  auto finish = [&](int code) {
    ::kill(sup, SIGTERM);
    int status = 0;
    ::waitpid(sup, &status, 0);
    fs::remove_all(dir);
    return code;
  };
  if (!wait_until([&] { return runtime(dir)["ui"]["status"] == "READY"; }, seconds(30))) {
    std::fprintf(stderr, "supervisor did not become ready: %s\n", read_text(dir / "stderr.txt").c_str());
    return finish(1);
  }
  std::this_thread::sleep_for(seconds(1));

  // Memory while four children run.
  long rss = rollup_kib(sup, "Rss");
  // A missing figure (-1) counts as a missed target, not as very low memory use.
  bool rss_ok = rss >= 0 && rss <= 16L * 1024;
  std::printf("supervisor RSS with four children: %ld KiB (target <= 16384 KiB) %s\n", rss, rss_ok ? "PASS" : "MISSED");
  // For judging the figure: most of it is shared library pages, resident in every process that maps them.
  std::printf("  of which private: %ld KiB; proportional share (PSS): %ld KiB; shared clean: %ld KiB\n",
              rollup_kib(sup, "Private_Clean") + rollup_kib(sup, "Private_Dirty"), rollup_kib(sup, "Pss"),
              rollup_kib(sup, "Shared_Clean"));
  std::printf("  largest:");
  auto mappings = rss_by_mapping(sup);
  for (std::size_t i = 0; i < mappings.size() && i < 10; ++i) {
    std::printf("%s %s %ld", i ? "," : "", mappings[i].first.c_str(), mappings[i].second);
  }
  std::printf(" (KiB)\n");
  ok = ok && rss_ok;

  // Idle CPU.
  nanoseconds cpu_before = cpu_time(sup);
  auto wall_before = steady_clock::now();
  std::this_thread::sleep_for(seconds(idle_seconds));
  // Divides by the time measured, not the time asked for, since a sleep may run longer. For
  // example, 30 ms of CPU time over 30 s is 0.1 %.
  double cpu_share = 100.0 * static_cast<double>((cpu_time(sup) - cpu_before).count()) /
                     static_cast<double>(duration_cast<nanoseconds>(steady_clock::now() - wall_before).count());
  bool cpu_ok = cpu_share < 0.2;
  std::printf("supervisor idle CPU over %ld s: %.4f %% of one core (target < 0.2 %%) %s\n", idle_seconds, cpu_share,
              cpu_ok ? "PASS" : "FAIL");
  ok = ok && cpu_ok;

  // Crash to restart: the time from a child's death to its new start, less the 1 s back-off.
  std::vector<double> over_ms;
  // Kills the ui child five times, one after the other; each round waits for the new process
  // before the next begins.
  for (int round = 0; round < 5; ++round) {
    Json before = runtime(dir);
    pid_t pid = before["ui"]["pid"].get<pid_t>();
    // The start time in the runtime file is wall-clock time written by another process, so a
    // steady clock could not be compared with it. It is read before the kill so that the whole
    // delay is counted.
    auto killed_at = system_clock::now();
    ::kill(pid, SIGKILL);
    // Right after the kill the file may still show the dead process as READY, so a different pid
    // is required too.
    if (!wait_until(
            [&] {
              Json j = runtime(dir);
              return j["ui"]["status"] == "READY" && j["ui"]["pid"].is_number() && j["ui"]["pid"] != pid;
            },
            seconds(10))) {
      std::fprintf(stderr, "ui was not restarted\n");
      return finish(1);
    }
    auto started = parse_utc(runtime(dir)["ui"]["startedAt"].get<std::string>());
    // A start 1040 ms after the kill is recorded as 40 ms. A restart that comes sooner than 1 s
    // gives a negative value.
    over_ms.push_back(duration<double, std::milli>(started - killed_at).count() - 1000.0);
  }
  // Starting from 0 means the worst figure is never below 0, while the mean can be.
  double worst = 0, sum = 0;
  for (double v : over_ms) {
    worst = std::max(worst, v);
    sum += v;
  }
  bool restart_ok = worst <= 150.0;
  std::printf("crash to restart beyond the 1 s back-off: mean %.1f ms, worst %.1f ms over %zu (target <= 150 ms) %s\n",
              sum / static_cast<double>(over_ms.size()), worst, over_ms.size(), restart_ok ? "PASS" : "FAIL");
  // A missed target does not stop the run: all three figures are printed before the exit code
  // tells whether each was met.
  ok = ok && restart_ok;
  return finish(ok ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  return pellora::testing::bench_main("children_bench", [&] { return run_benches(argc, argv); });
}
