/*
 * Checks how environment variables are read: when the older VESSA name stands in for the PELLORA
 * one, and which texts count as a number. The tests change the real environment of the process
 * through ScopedEnv, so the variables they set are gone again when a scope ends.
 */
#include "pellora/common/env.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pellora::common;

namespace {
// Sets a variable for one scope, or removes it when value is null. The destructor unsets the name
// and does not bring back an earlier value, so use names that belong to the tests alone.
struct ScopedEnv {
  std::string name;
  ScopedEnv(std::string n, const char* value) : name(std::move(n)) {
    if (value) ::setenv(name.c_str(), value, 1);
    else ::unsetenv(name.c_str());
  }
  ~ScopedEnv() { ::unsetenv(name.c_str()); }
};
}  // namespace

TEST(Env, LegacyNames) {
  EXPECT_EQ(legacy_env_name("PELLORA_LOG_DIR"), "VESSA_LOG_DIR");
  EXPECT_EQ(legacy_env_name("VITE_PELLORA_API_URL"), "VITE_VESSA_API_URL");
  // The prefix match is case-sensitive, and a name without the prefix has no older form.
  EXPECT_EQ(legacy_env_name("pellora_LOG_DIR"), std::nullopt);
  EXPECT_EQ(legacy_env_name("HOME"), std::nullopt);
}

TEST(Env, EmptyValueCountsAsSetAndBlocksFallback) {
  ScopedEnv a("PELLORA_T_X", "");
  ScopedEnv b("VESSA_T_X", "old");
  EXPECT_EQ(env_var("PELLORA_T_X").value(), "");
  EXPECT_EQ(env_raw_with_legacy("PELLORA_T_X"), "");
}

TEST(Env, FallsBackWhenUnsetOrNotUnicode) {
  ScopedEnv b("VESSA_T_Y", "old");
  {
    // The inner scope ends this object before the same name is set again below.
    ScopedEnv a("PELLORA_T_Y", nullptr);
    EXPECT_EQ(env_var("PELLORA_T_Y").value(), "old");
  }
  // A lone 0xFF byte is not valid UTF-8, so env_var treats the variable as unusable and takes the
  // older name.
  ScopedEnv a("PELLORA_T_Y", "\xFF");
  EXPECT_EQ(env_var("PELLORA_T_Y").value(), "old");
  EXPECT_EQ(env_raw_with_legacy("PELLORA_T_Y"), "\xFF");  // raw paths take any bytes
  ScopedEnv c("PELLORA_T_Z", nullptr);
  EXPECT_EQ(env_var("PELLORA_T_Z").error(), EnvLookupError::NotPresent);
}

TEST(Env, U64Rules) {
  struct Case {
    const char* text;
    std::uint64_t want;
  } cases[] = {
      {"30", 30},
      {"+30", 30},
      {"030", 30},
      {"0", 0},
      {"18446744073709551615", 18446744073709551615ull},
      {"", 7},
      {" 30", 7},
      {"30 ", 7},
      {"3e1", 7},
      {"-1", 7},
      {"+", 7},
      {"-", 7},
      {"30s", 7},
      {"++30", 7},
      {"18446744073709551616", 7},
      {"99999999999999999999", 7},
  };
  for (const auto& c : cases) {
    ScopedEnv e("PELLORA_T_NUM", c.text);
    // Text that is not a plain number gives the default 7: one more than the largest 64-bit value
    // is refused, not wrapped to 0.
    EXPECT_EQ(env_u64("PELLORA_T_NUM", 7), c.want) << '"' << c.text << '"';
  }
  ScopedEnv unset("PELLORA_T_NUM", nullptr);
  EXPECT_EQ(env_u64("PELLORA_T_NUM", 7), 7u);
}
