// The real pellora-supervisor binary run in a scratch folder with fake children.
#pragma once

#include <algorithm>
#include <functional>

#include "pellora/common/json_strict.h"
#include "test_support.h"

namespace pellora::supervisor::testing {

using pellora::common::Json;

inline const std::string kBin = PELLORA_SUPERVISOR_BIN;
inline const std::string kFake = PELLORA_FAKE_CHILD_BIN;

class SupervisorRun : public ::testing::Test {
 public:
  ScratchDir dir;
  std::map<std::string, std::string> env{{"PELLORA_INSTALL_ROOT", dir.path().string()},
                                         {"PELLORA_RESTART_MAX_BACKOFF_SECONDS", "1"}};
  std::optional<BackgroundProgram> program;

  std::string fake(const std::string& name, const std::string& args = "") { return kFake + " " + name + " " + args; }
  void start(const fs::path& bin = kBin) { program.emplace(bin, dir.path(), env); }

  fs::path runtime_file(const std::string& name) const { return dir / "runtime" / name; }
  // Places a request file in one step (written beside it, then renamed), as other programs do.
  void drop_request(const std::string& name, const std::string& text) {
    fs::path tmp = runtime_file(name + ".writing");
    write_text(tmp, text);
    fs::rename(tmp, runtime_file(name));
  }

  Json runtime() {
    auto text = read_text(dir / "runtime/runtime.json");
    return text.empty() ? Json() : Json::parse(text);
  }
  // Waits until `pred` holds for runtime.json; fails the test with the last content otherwise.
  ::testing::AssertionResult runtime_reaches(const std::function<bool(const Json&)>& pred) {
    Json last;
    if (eventually([&] {
          last = runtime();
          return last.is_object() && pred(last);
        })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "runtime.json: " << last.dump(2)
                                         << "\nstderr: " << program->stderr_so_far();
  }
  static auto status_is(const char* svc, const char* status) {
    return [svc, status](const Json& j) { return j[svc]["status"] == status; };
  }
  std::vector<std::string> log_messages() {
    std::vector<std::string> out;
    for (auto& line : read_lines(dir / "logs/supervisor.log.jsonl")) out.push_back(Json::parse(line)["message"]);
    return out;
  }
  bool logged(const std::string& message) {
    auto m = log_messages();
    return std::find(m.begin(), m.end(), message) != m.end();
  }
};

}  // namespace pellora::supervisor::testing
