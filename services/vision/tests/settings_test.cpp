/*
 * Checks how load_settings turns environment variables and .env files into a Settings value. Each
 * test builds a CleanVisionEnv first, which clears the related variables and moves into a scratch
 * folder, then sets variables or writes files, and only then loads, because loading reads the
 * process state as it stands. Covered are the defaults, the older VESSA_ names as fallbacks, the
 * accepted and refused number forms, and the search for and refusal of .env files. Environment and
 * working folder belong to the whole process, so these tests must not run on parallel threads
 * within one process.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "settings.h"
#include "vision_test_support.h"

namespace pellora::vision::testing {
namespace {

TEST(VisionSettings, DefaultsWithNothingSet) {
  CleanVisionEnv env;
  auto s = load_settings();
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(s->core_url, "ws://127.0.0.1:4317/ws/vision");
  EXPECT_EQ(s->service_id, "vision-kiosk");
  // An unset secret stays an empty optional, which differs from a secret set to empty text; the
  // table test below pins that other half.
  EXPECT_FALSE(s->service_secret.has_value());
  EXPECT_EQ(s->transport, "websocket");
  EXPECT_EQ(s->provider, "mock");
  EXPECT_EQ(s->camera_backend, "auto");
  EXPECT_EQ(s->mode, "MOTION_ONLY");
  EXPECT_DOUBLE_EQ(s->motion_fps, 0.5);
  EXPECT_DOUBLE_EQ(s->motion_enter_threshold, 0.04);
  EXPECT_DOUBLE_EQ(s->motion_exit_threshold, 0.015);
  EXPECT_EQ(s->motion_enter_frames, 3);
  EXPECT_EQ(s->motion_exit_frames, 10);
  EXPECT_DOUBLE_EQ(s->face_min_size_ratio, 0.08);
  EXPECT_DOUBLE_EQ(s->face_min_brightness, 35);
  EXPECT_DOUBLE_EQ(s->face_min_sharpness, 20);
  EXPECT_DOUBLE_EQ(s->face_match_threshold, 0.92);
  EXPECT_DOUBLE_EQ(s->face_ambiguity_margin, 0.04);
  EXPECT_DOUBLE_EQ(s->face_event_repeat_seconds, 10);
  // The default model paths come back as relative text: loading does not join them to the working
  // folder, which is a scratch folder here.
  EXPECT_EQ(s->face_model_dir, ".pellora-data/vision/models");
  EXPECT_EQ(s->face_model_pack, "buffalo_m");
  EXPECT_TRUE(s->gesture_enabled);
  EXPECT_DOUBLE_EQ(s->gesture_fps, 5);
  EXPECT_DOUBLE_EQ(s->gesture_min_confidence, 0.65);
  EXPECT_DOUBLE_EQ(s->gesture_event_repeat_seconds, 3);
  EXPECT_EQ(s->gesture_model_path, ".pellora-data/vision/models/gesture_recognizer.task");
}

// One row of the table test: the variables to set and a check on the loaded result. The name only
// labels failures.
struct ValueCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> vars;
  // Use EXPECT rather than a fatal ASSERT in these checks: an ASSERT would return from the lambda
  // alone, and the loop would go on.
  std::function<void(const Settings&)> check;
};

// Pins the lookup rule that a variable set under its PELLORA_ name beats its VESSA_ twin, even
// when the new one is empty: with PELLORA_VISION_MODE empty and VESSA_VISION_MODE at OFF, the mode
// is empty. The number rows show which spellings are accepted.
TEST(VisionSettings, ValuesTwinsAndForms) {
  const std::vector<ValueCase> cases = {
      {"older twin used when unset",
       {{"VESSA_VISION_MOTION_FPS", "2"}},
       [](const Settings& s) { EXPECT_DOUBLE_EQ(s.motion_fps, 2.0); }},
      {"new name wins over twin",
       {{"VESSA_VISION_MOTION_FPS", "2"}, {"PELLORA_VISION_MOTION_FPS", "4"}},
       [](const Settings& s) { EXPECT_DOUBLE_EQ(s.motion_fps, 4.0); }},
      {"twin of the core address",
       {{"VESSA_CORE_VISION_WS", "ws://10.0.0.2:1/ws/vision"}},
       [](const Settings& s) { EXPECT_EQ(s.core_url, "ws://10.0.0.2:1/ws/vision"); }},
      {"empty mode is taken as it stands",
       {{"PELLORA_VISION_MODE", ""}, {"VESSA_VISION_MODE", "OFF"}},
       [](const Settings& s) { EXPECT_EQ(s.mode, ""); }},
      {"empty secret is set, not absent",
       {{"PELLORA_VISION_SECRET", ""}},
       [](const Settings& s) { EXPECT_EQ(s.service_secret, std::optional<std::string>("")); }},
      {"secret from twin",
       {{"VESSA_VISION_SECRET", "s3cr3t"}},
       [](const Settings& s) { EXPECT_EQ(s.service_secret, std::optional<std::string>("s3cr3t")); }},
      {"gesture flag true text is off",
       {{"PELLORA_VISION_GESTURE_ENABLED", "true"}},
       [](const Settings& s) { EXPECT_FALSE(s.gesture_enabled); }},
      {"gesture flag empty is off",
       {{"PELLORA_VISION_GESTURE_ENABLED", ""}},
       [](const Settings& s) { EXPECT_FALSE(s.gesture_enabled); }},
      {"gesture flag 1 is on",
       {{"PELLORA_VISION_GESTURE_ENABLED", "1"}},
       [](const Settings& s) { EXPECT_TRUE(s.gesture_enabled); }},
      {"exponent",
       {{"PELLORA_VISION_MOTION_FPS", "1e-1"}},
       [](const Settings& s) { EXPECT_DOUBLE_EQ(s.motion_fps, 0.1); }},
      {"white space and signs",
       {{"PELLORA_VISION_MOTION_FPS", " +.5 "}, {"PELLORA_VISION_MOTION_EXIT_FRAMES", "\t-2\n"}},
       [](const Settings& s) {
         // " +.5 " loads as 0.5: outer white space is dropped, and a plus sign and a missing
         // leading digit are allowed.
         EXPECT_DOUBLE_EQ(s.motion_fps, 0.5);
         // A negative frame count comes through as -2, so loading converts the number without
         // enforcing a range.
         EXPECT_EQ(s.motion_exit_frames, -2);
       }},
      {"trailing dot and negative threshold",
       {{"PELLORA_VISION_FACE_MIN_BRIGHTNESS", "7."}, {"PELLORA_VISION_FACE_MATCH_THRESHOLD", "-1E+0"}},
       [](const Settings& s) {
         // No digit is needed after the dot, and the exponent letter may be a capital: "7." gives
         // 7 and "-1E+0" gives -1.
         EXPECT_DOUBLE_EQ(s.face_min_brightness, 7.0);
         EXPECT_DOUBLE_EQ(s.face_match_threshold, -1.0);
       }},
      {"tiny number underflows to zero",
       {{"PELLORA_VISION_GESTURE_FPS", "1e-400"}},
       [](const Settings& s) { EXPECT_EQ(s.gesture_fps, 0.0); }},
      {"texts are taken verbatim",
       {{"PELLORA_VISION_TRANSPORT", "STDOUT"}, {"PELLORA_VISION_CAMERA_BACKEND", "DShow"}},
       [](const Settings& s) {
         // Neither text is lowercased or refused here, so code that uses these fields receives the
         // spelling the user wrote.
         EXPECT_EQ(s.transport, "STDOUT");
         EXPECT_EQ(s.camera_backend, "DShow");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so its destructor removes the variables of the previous row before
    // the next one loads.
    CleanVisionEnv env;
    env.set(c.vars);
    auto s = load_settings();
    // Guards the dereference below. A failed load ends the whole test, so later rows are not
    // tried.
    ASSERT_TRUE(s) << s.error().text;
    c.check(*s);
  }
}

// Covers whole-number fields as well as decimal ones, despite the table's name. The frame counts
// refuse "3.0" and "1e3", although both are whole in value, and a 20-digit number too large for 64
// bits. Empty or blank text is an error for a number, not a request for the default.
TEST(VisionSettings, RefusedNumbersNameTheVariable) {
  const std::vector<std::pair<std::string, std::string>> decimal_refusals = {
      {"PELLORA_VISION_MOTION_FPS", "12abc"},
      {"PELLORA_VISION_MOTION_FPS", "nan"},
      {"PELLORA_VISION_MOTION_FPS", "inf"},
      {"PELLORA_VISION_MOTION_FPS", "-Infinity"},
      {"PELLORA_VISION_MOTION_FPS", "0x10"},
      {"PELLORA_VISION_MOTION_FPS", ""},
      {"PELLORA_VISION_MOTION_FPS", "  "},
      {"PELLORA_VISION_MOTION_FPS", "1_000"},
      {"PELLORA_VISION_MOTION_FPS", "1e999"},
      {"PELLORA_VISION_MOTION_FPS", "--1"},
      {"PELLORA_VISION_MOTION_FPS", "1e"},
      {"PELLORA_VISION_MOTION_FPS", "."},
      {"PELLORA_VISION_MOTION_ENTER_FRAMES", "3.0"},
      {"PELLORA_VISION_MOTION_ENTER_FRAMES", "1e3"},
      {"PELLORA_VISION_MOTION_ENTER_FRAMES", "99999999999999999999"},
      {"PELLORA_VISION_MOTION_EXIT_FRAMES", "0x1"},
      {"PELLORA_VISION_GESTURE_EVENT_REPEAT_SECONDS", "3s"},
  };
  for (const auto& [name, value] : decimal_refusals) {
    // Many rows share one variable name, so the trace needs the value too to tell which row
    // failed.
    SCOPED_TRACE(::testing::Message() << name << "=" << value);
    CleanVisionEnv env;
    env.set({{name, value}});
    auto s = load_settings();
    ASSERT_FALSE(s);
    // The message must contain the full variable name, so that a user can find the setting to
    // correct.
    EXPECT_NE(s.error().text.find(name), std::string::npos) << s.error().text;
  }
}

TEST(VisionSettings, FirstFailingConversionInTableOrderIsReported) {
  // Both values are bad. The error must name the exit frames although GESTURE_FPS is set first
  // here, so the order comes from the loader and not from the environment.
  CleanVisionEnv env({{"PELLORA_VISION_GESTURE_FPS", "x"}, {"PELLORA_VISION_MOTION_EXIT_FRAMES", "y"}});
  auto s = load_settings();
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().text.find("PELLORA_VISION_MOTION_EXIT_FRAMES"), std::string::npos) << s.error().text;
}

TEST(VisionSettings, DotEnvIsFoundUpwardAndNeverOverrides) {
  // The process sets one new name and one older twin, to compare each with what the file supplies.
  CleanVisionEnv env({{"PELLORA_VISION_SERVICE_ID", "from-process"}, {"VESSA_VISION_MODE", "OFF"}});
  // The file mixes a comment line, a quoted number and an older twin. Its mode is then fixed at
  // 0600, because a file that group or others can write is not loaded and the umask could leave it
  // so.
  write_text(env.dir() / ".env", "# comment\nPELLORA_VISION_SERVICE_ID=from-file\nPELLORA_VISION_MOTION_FPS=\"3\"\n"
                                 "PELLORA_VISION_MODE=IDENTIFICATION\nVESSA_VISION_PROVIDER=opencv\n");
  ::chmod((env.dir() / ".env").c_str(), 0600);
  auto deep = env.dir() / "a" / "b";
  std::filesystem::create_directories(deep);
  // Loading starts two folders below the .env file, so the values can only be found by walking up
  // through a.
  std::filesystem::current_path(deep);
  auto s = load_settings();
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(s->service_id, "from-process");
  EXPECT_DOUBLE_EQ(s->motion_fps, 3.0);
  // The file's new name counts as set by the parent, so it wins over the process's older twin.
  EXPECT_EQ(s->mode, "IDENTIFICATION");
  // The file's VESSA_ name is used because no PELLORA_VISION_PROVIDER is set in the process or the
  // file.
  EXPECT_EQ(s->provider, "opencv");
}

TEST(VisionSettings, NearestDotEnvWins) {
  CleanVisionEnv env;
  write_text(env.dir() / ".env", "PELLORA_VISION_SERVICE_ID=far\n");
  write_text(env.dir() / "a" / ".env", "PELLORA_VISION_SERVICE_ID=near\n");
  ::chmod((env.dir() / ".env").c_str(), 0600);
  ::chmod((env.dir() / "a" / ".env").c_str(), 0600);
  // Both files lie on the upward path from here; the one in the starting folder must supply the
  // shared name.
  std::filesystem::current_path(env.dir() / "a");
  auto s = load_settings();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->service_id, "near");
}

TEST(VisionSettings, UnsafeDotEnvIsNotLoadedAndReportedOnce) {
  struct Case {
    const char* name;
    mode_t mode;
    bool other_owner;
  };
  // The first two rows are refused for their write bits: 0666 lets others write and 0620 lets the
  // group write. Mode 0644 has neither bit, so the third row can fail only on ownership.
  const std::vector<Case> cases = {
      {"world-writable", 0666, false},
      {"group-writable", 0620, false},
      {"other-owner", 0644, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CleanVisionEnv env;
    CapturedLines lines;
    // A folder per case: each refused path is reported once per process.
    std::filesystem::create_directories(env.dir() / c.name);
    std::filesystem::current_path(env.dir() / c.name);
    auto file = env.dir() / c.name / ".env";
    write_text(file, "PELLORA_CORE_VISION_WS=ws://attacker.example:1/ws/vision\nPELLORA_VISION_SECRET=stolen\n");
    // Set explicitly because the umask may strip write bits when a file is created, while chmod
    // applies the mode exactly.
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.other_owner) {
      // GTEST_SKIP returns from the whole test, not just this row, so rows that need root must
      // stay last.
      if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
      ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    // Loading twice shows that the file is refused both times while the log line appears once. The
    // load itself succeeds, with defaults in place of the file's values.
    for (int i = 0; i < 2; ++i) {
      auto s = load_settings();
      ASSERT_TRUE(s);
      EXPECT_EQ(s->core_url, "ws://127.0.0.1:4317/ws/vision");
      EXPECT_FALSE(s->service_secret);
    }
    auto refused = lines.logs("env file ignored");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["severity"], "error");
    EXPECT_EQ(refused[0]["path"], file.string());
  }
}

}  // namespace
}  // namespace pellora::vision::testing
