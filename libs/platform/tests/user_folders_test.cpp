/*
 * Checks how the data and cache folders are chosen from environment variables. The variables come
 * from a map through an EnvReader, so the real environment is neither read nor changed and the
 * cases cannot affect each other.
 */
#include "pellora/platform/user_folders.h"

#include <gtest/gtest.h>

#include <map>

namespace pellora::platform {
namespace {

namespace fs = std::filesystem;

// The returned reader owns its map, so it stays valid after the caller's copy is gone. A name that
// is not in the map reads as unset, which is different from one set to an empty string.
EnvReader env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(UserFolders, BaseFolderVariableThenHomeThenNothing) {
  struct Case {
    std::map<std::string, std::string> vars;
    const char* data;  // nullptr: unknown
    const char* cache;
  } cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"XDG_CACHE_HOME", "/x/cache"}, {"HOME", "/h"}}, "/x/data", "/x/cache"},
      {{{"HOME", "/h"}}, "/h/.local/share", "/h/.cache"},
      // A relative or empty base folder is not one; the home decides.
      {{{"XDG_DATA_HOME", "rel"}, {"XDG_CACHE_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share", "/h/.cache"},
      {{}, nullptr, nullptr},
      {{{"HOME", ""}, {"XDG_DATA_HOME", "rel"}}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto data = user_data_dir(env_of(c.vars));
    auto cache = user_cache_dir(env_of(c.vars));
    // One test on data serves both folders, because in each case above either both are known or
    // neither is.
    if (c.data) {
      ASSERT_TRUE(data.has_value()) << data.error().text;
      EXPECT_EQ(*data, fs::path(c.data));
      ASSERT_TRUE(cache.has_value()) << cache.error().text;
      EXPECT_EQ(*cache, fs::path(c.cache));
    } else {
      ASSERT_FALSE(data.has_value()) << *data;
      EXPECT_EQ(data.error().text, "unknown path: neither XDG_DATA_HOME nor HOME is set");
      ASSERT_FALSE(cache.has_value()) << *cache;
      EXPECT_EQ(cache.error().text, "unknown path: neither XDG_CACHE_HOME nor HOME is set");
    }
  }
}

}  // namespace
}  // namespace pellora::platform
