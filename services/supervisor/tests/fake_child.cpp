// pellora-fake-child: stands in for the core, the agent, the vision sidecar and the kiosk window in
// the supervisor's tests. Usage: pellora-fake-child NAME [key=value ...]; each key can also come from
// the environment as FAKE_<KEY> (upper case); an argument wins.
//
//   ready=ok|invalid|wrongpid|refuse|none  the ready file at PELLORA_CORE_READY_FILE (default: ok for
//                                          "core", none otherwise); refuse names a port nobody serves
//   ready_delay_ms=N                       write it N ms after the start
//   version=V                              put "version" into the ready file
//   health=503,503,200                     statuses of GET /api/v1/health in turn, the last repeating
//   exit_after_ms=N exit_code=X            end after N ms with code X (exit_signal=S: by signal S)
//   exit_after_ready_ms=N                  the same, counted from the writing of the ready file
//   exit_after_health=N                    the same, once the N-th health check has been answered (a
//                                          core that ends however slowly the supervisor checks it)
//   grandchild=FILE [grandchild_setsid=1]  start a grandchild (in a new session) and write its pid
//   stdout=TEXT stderr=TEXT                print one line on start
//   non_utf8=1                             print a line that is not UTF-8, then a line every 10 ms
//   dump_env=FILE                          write the environment, one entry a line
//   order_file=FILE                        append "start NAME PID" on start and "stop NAME" on SIGTERM
//   ignore_term=1                          ignore SIGTERM
//   signal_parent_after_ms=N               send SIGTERM to the parent after N ms
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

extern char** environ;

namespace {

std::map<std::string, std::string> g_args;
std::string g_name = "child";
std::string g_order_file;

std::optional<std::string> opt(const std::string& key) {
  if (auto it = g_args.find(key); it != g_args.end()) return it->second;
  std::string env = "FAKE_";
  for (char c : key) env.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  if (const char* v = std::getenv(env.c_str())) return std::string(v);
  return std::nullopt;
}

long opt_long(const std::string& key, long fallback) {
  auto v = opt(key);
  return v ? std::strtol(v->c_str(), nullptr, 10) : fallback;
}

void append_line(const std::string& file, const std::string& line) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string l = line + "\n";
  (void)!::write(fd, l.data(), l.size());
  ::close(fd);
}

void write_file_atomic(const std::string& path, const std::string& text) {
  std::string tmp = path + ".fake-tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  std::rename(tmp.c_str(), path.c_str());
}

char g_stop_line[256];
size_t g_stop_len = 0;
int g_order_fd = -1;

void on_term(int) {
  if (g_order_fd >= 0) (void)!::write(g_order_fd, g_stop_line, g_stop_len);
  ::_exit(0);
}

void say(FILE* stream, const std::string& line) {
  std::fputs((line + "\n").c_str(), stream);
  std::fflush(stream);
}

int free_port() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(s);
  return port;
}

// Ends the process as exit_code= or exit_signal= say.
[[noreturn]] void end_now() {
  if (auto sig = opt("exit_signal")) {
    ::signal(std::atoi(sig->c_str()), SIG_DFL);
    ::raise(std::atoi(sig->c_str()));
  }
  std::fflush(nullptr);
  ::_exit(static_cast<int>(opt_long("exit_code", 0)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_name = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto eq = a.find('=');
    if (eq != std::string::npos) g_args[a.substr(0, eq)] = a.substr(eq + 1);
  }
  const auto start = std::chrono::steady_clock::now();
  auto at = [&](long ms) { return start + std::chrono::milliseconds(ms); };

  if (auto f = opt("order_file")) {
    g_order_file = *f;
    g_order_fd = ::open(g_order_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    std::snprintf(g_stop_line, sizeof g_stop_line, "stop %s\n", g_name.c_str());
    g_stop_len = std::strlen(g_stop_line);
  }
  struct sigaction sa {};
  sa.sa_handler = opt("ignore_term") == "1" ? SIG_IGN : on_term;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  // Written once the handler is in place, so a listed child always records its stop.
  if (!g_order_file.empty()) append_line(g_order_file, "start " + g_name + " " + std::to_string(::getpid()));

  if (auto f = opt("dump_env")) {
    std::string all;
    for (char** e = environ; *e; ++e) all += std::string(*e) + "\n";
    write_file_atomic(*f, all);
  }
  if (auto t = opt("stdout")) say(stdout, *t);
  if (auto t = opt("stderr")) say(stderr, *t);

  if (auto f = opt("grandchild")) {
    bool detach = opt("grandchild_setsid") == "1";
    pid_t pid = ::fork();
    if (pid == 0) {
      if (detach) ::setsid();
      for (;;) ::pause();
    }
    write_file_atomic(*f, std::to_string(pid) + "\n");
  }

  if (opt("non_utf8") == "1") {
    std::thread([] {
      say(stdout, "before");
      say(stdout, "bad \xff line");
      for (;;) {
        say(stdout, "after");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }).detach();
  }

  std::string ready = opt("ready").value_or(g_name == "core" ? "ok" : "none");
  const char* ready_file = std::getenv("PELLORA_CORE_READY_FILE");
  auto* server = new httplib::Server();  // lives until the process ends
  int port = 0;
  if (ready != "none" && ready_file) {
    std::vector<int> statuses;
    std::stringstream list(opt("health").value_or("200"));
    for (std::string s; std::getline(list, s, ',');) statuses.push_back(std::atoi(s.c_str()));
    auto next = std::make_shared<std::atomic<size_t>>(0);
    server->Get("/api/v1/health", [statuses, next](const httplib::Request&, httplib::Response& res) {
      size_t i = next->fetch_add(1);
      res.status = statuses.empty() ? 200 : statuses[std::min(i, statuses.size() - 1)];
      res.set_content("{}", "application/json");
    });
    if (auto n = opt("exit_after_health")) {
      // The logger runs once the answer has been written.
      auto answered = std::make_shared<std::atomic<long>>(0);
      server->set_logger(
          [answered, limit = std::atol(n->c_str())](const httplib::Request& req, const httplib::Response&) {
            if (req.path == "/api/v1/health" && answered->fetch_add(1) + 1 >= limit) end_now();
          });
    }
    if (ready == "refuse") {
      port = free_port();
    } else {
      port = server->bind_to_any_port("127.0.0.1");
      std::thread([server] { server->listen_after_bind(); }).detach();
    }
    std::this_thread::sleep_until(at(opt_long("ready_delay_ms", 0)));
    std::string url = "http://127.0.0.1:" + std::to_string(port);
    long pid = ready == "wrongpid" ? ::getpid() + 100000 : ::getpid();
    std::string text = "{\"pid\": " + std::to_string(pid) + ", \"httpUrl\": \"" + url +
                       "\", \"wsUrl\": \"ws://127.0.0.1:" + std::to_string(port) +
                       "\", \"port\": " + std::to_string(port) + ", \"extra\": [1, 2]";
    if (auto v = opt("version")) text += ", \"version\": \"" + *v + "\"";
    text += "}\n";
    if (ready == "invalid") text = "{\"pid\": " + std::to_string(pid) + ", \"httpUrl\": ";
    write_file_atomic(ready_file, text);
    if (auto ms = opt("exit_after_ready_ms")) {
      auto since_start = std::chrono::steady_clock::now() - start;
      g_args["exit_after_ms"] = std::to_string(
          std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count() + std::atol(ms->c_str()));
    }
  }

  if (auto ms = opt("signal_parent_after_ms")) {
    pid_t parent = ::getppid();
    std::thread([parent, when = at(std::atol(ms->c_str()))] {
      std::this_thread::sleep_until(when);
      if (parent > 1 && ::getppid() == parent) ::kill(parent, SIGTERM);  // never an adoptive parent
    }).detach();
  }

  if (auto ms = opt("exit_after_ms")) {
    std::this_thread::sleep_until(at(std::atol(ms->c_str())));
    end_now();
  }
  for (;;) ::pause();
}
