// Supervisor benchmarks:
//  - start-up: exec to the end of the first runtime.json write on an empty folder (the core command
//    names a missing program, so the run ends right after), as wall time and the program's own CPU time;
//  - log throughput: 100,000 JSON lines from a pipe through one output pump into the log file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "log.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path scratch(const char* name) {
  fs::path d = fs::temp_directory_path() / (std::string("pellora-bench-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

struct Run {
  double wall_ms;
  double cpu_ms;
};

Run run_supervisor_once(const fs::path& dir) {
  auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(126);
    ::clearenv();
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::setenv("PELLORA_INSTALL_ROOT", dir.c_str(), 1);
    ::setenv("PELLORA_CORE_COMMAND", "/nonexistent/pellora-core", 1);
    // A real start migrates the (new, empty) database from the shipped folder.
    ::setenv("PELLORA_MIGRATIONS_DIR", PELLORA_MIGRATIONS_DIR, 1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(PELLORA_SUPERVISOR_BIN, PELLORA_SUPERVISOR_BIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return {wall, cpu};
}

bool bench_startup() {
  std::vector<double> walls, cpus;
  for (int i = 0; i < 20; ++i) {
    fs::path dir = scratch("startup");  // an empty folder every time
    auto r = run_supervisor_once(dir);
    walls.push_back(r.wall_ms);
    cpus.push_back(r.cpu_ms);
    fs::remove_all(dir);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  double cpu = cpus[cpus.size() / 2];
  bool ok = cpu < 20.0;
  std::printf("startup: median wall %.2f ms, median own CPU %.2f ms (target < 20 ms own time): %s\n",
              walls[walls.size() / 2], cpu, ok ? "PASS" : "FAIL");
  return ok;
}

bool bench_log_throughput() {
  constexpr int kLines = 100000;
  fs::path dir = scratch("pump");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  std::thread writer([fd = fds[1]] {
    std::string buf;
    for (int i = 0; i < kLines; ++i) {
      buf += R"({"level":"info","msg":"request served","route":"/api/v1/tasks","n":)" + std::to_string(i) + "}\n";
      if (buf.size() > 64 * 1024) {
        (void)!::write(fd, buf.data(), buf.size());
        buf.clear();
      }
    }
    (void)!::write(fd, buf.data(), buf.size());
    ::close(fd);
  });
  pellora::supervisor::PumpTarget target{dir, "core", "stdout", "bench", 1, {UINT64_MAX, 5}};
  auto start = Clock::now();
  auto status = pellora::supervisor::pump_child_output(target, fds[0]);
  double secs = std::chrono::duration<double>(Clock::now() - start).count();
  writer.join();
  std::ifstream in(dir / "core.log.jsonl");
  long lines = std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
  double rate = kLines / secs;
  bool ok = status && lines == kLines && rate >= 200000;
  std::printf("log throughput: %ld of %d lines in %.3f s = %.0f lines/s (target >= 200000, none lost): %s\n", lines,
              kLines, secs, rate, ok ? "PASS" : "FAIL");
  fs::remove_all(dir);
  return ok;
}

}  // namespace

int main() {
  bool ok = bench_startup();
  ok = bench_log_throughput() && ok;
  return ok ? 0 : 1;
}
