// Starts pellora-kiosk as a child with its own folders and watches its test-hook events file.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace pellora::kiosk::testing {

namespace fs = std::filesystem;

// The lines of a file; an absent file has none.
inline std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Environment of this process with `overrides` applied ("" as value keeps the variable set-but-empty;
// std::nullopt removes it).
inline std::vector<std::string> child_environment(const std::map<std::string, std::optional<std::string>>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('='));
    if (!overrides.contains(key)) env.push_back(entry);
  }
  for (const auto& [k, v] : overrides) {
    if (v) env.push_back(k + "=" + *v);
  }
  return env;
}

class KioskProcess {
 public:
  KioskProcess(const fs::path& program, const std::vector<std::string>& env) {
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::string arg0 = program.string();
    char* argv[] = {arg0.data(), nullptr};
    if (posix_spawn(&pid_, arg0.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
  }
  KioskProcess(const KioskProcess&) = delete;
  KioskProcess& operator=(const KioskProcess&) = delete;
  ~KioskProcess() { stop(); }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Waits for the process to end; its exit code, or nothing on timeout or a signal.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return std::nullopt;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    return ::waitpid(pid_, &status, WNOHANG) == 0;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!wait_exit(std::chrono::seconds(10)) && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Waits until a line of `file` starts with `prefix`; returns that line. Gives up early when
// `process` is given and has ended.
inline std::optional<std::string> wait_for_line(const fs::path& file, const std::string& prefix,
                                                std::chrono::milliseconds timeout, KioskProcess* process = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (const auto& line : read_lines(file)) {
      if (line.starts_with(prefix)) return line;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (process && !process->running()) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// `root` and every process below it, from the parents in /proc.
inline std::set<pid_t> descendants_and_self(pid_t root) {
  std::set<pid_t> found{root};
  bool grew = true;
  while (grew) {
    grew = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      pid_t pid = 0;
      try {
        pid = std::stoi(entry.path().filename().string());
      } catch (...) {
        continue;
      }
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state;
      pid_t ppid;
      rest >> state >> ppid;
      if (found.contains(ppid) && found.insert(pid).second) grew = true;
    }
  }
  return found;
}

// The web process among `pids` (WebKit names it "WebKitWebProcess"; comm holds 15 characters).
inline std::optional<pid_t> web_process(const std::set<pid_t>& pids) {
  for (pid_t pid : pids) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (std::getline(comm, name) && name.starts_with("WebKitWebProces")) return pid;
  }
  return std::nullopt;
}

}  // namespace pellora::kiosk::testing
