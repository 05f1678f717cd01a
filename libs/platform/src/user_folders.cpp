#include "pellora/platform/user_folders.h"

#include <fmt/format.h>

namespace pellora::platform {
namespace {

namespace fs = std::filesystem;

common::Result<fs::path> base_dir(const EnvReader& env, std::string_view variable, std::string_view below_home) {
  if (auto dir = env(variable); dir && fs::path(*dir).is_absolute()) return fs::path(*dir);
  // Without a home there is no folder of this user's own: any stand-in would be one that other
  // users can write to.
  auto home = env("HOME");
  if (!home || home->empty()) {
    return common::fail(common::Error::message(fmt::format("unknown path: neither {} nor HOME is set", variable)));
  }
  return fs::path(*home) / below_home;
}

}  // namespace

common::Result<fs::path> user_data_dir(const EnvReader& env) { return base_dir(env, "XDG_DATA_HOME", ".local/share"); }

common::Result<fs::path> user_cache_dir(const EnvReader& env) { return base_dir(env, "XDG_CACHE_HOME", ".cache"); }

}  // namespace pellora::platform
