/*
 * Tests the dialog shown when the Visual C++ runtime is missing, with hooks in place of the real
 * message box and browser. The ask hook supplies the answer, which decides whether the open hook
 * is called, and the outcome is then read back from the error log in a scratch folder. No window
 * or browser is needed.
 */
#include <optional>

#include "log.h"
#include "startup/prerequisites.h"
#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::common::Json;
using pellora::platform::DialogAnswer;
using pellora::platform::YesNoQuestion;

TEST(RuntimeDialog, AsksWithTheExactCaptionAndText) {
  // Stays empty if the dialog never asks, so the assertion below catches a missing question before
  // its fields are read.
  std::optional<YesNoQuestion> asked;
  RuntimeDialogHooks hooks;
  hooks.ask = [&](const YesNoQuestion& q) {
    asked = q;
    return DialogAnswer::No;
  };
  hooks.open_url = [](std::string_view) -> Status {
    ADD_FAILURE() << "No must open nothing";
    return {};
  };
  show_vc_runtime_missing_dialog(hooks);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->caption, "Pellora kann nicht starten");
  // The literal is broken after `\xB6` because the following `f` is a hex digit and would be taken
  // into the escape.
  EXPECT_EQ(asked->text,
            "Pellora kann nicht starten, weil die Microsoft Visual C++ Runtime fehlt.\n\n"
            "Bitte installiere das Microsoft Visual C++ Redistributable x64 und starte Pellora danach erneut.\n\n"
            "Download jetzt \xC3\xB6"
            "ffnen?\n\n" +
                std::string(kVcRedistDownloadUrl));
  EXPECT_EQ(asked->yes_label, "Ja");
  EXPECT_EQ(asked->no_label, "Nein");
}

TEST(RuntimeDialog, AnswersAndTheirLogRecords) {
  struct Case {
    const char* name;
    DialogAnswer answer;
    bool open_ok;
    int opens;
    std::string logged;  // the stderr log's one message, or empty for none
  };
  const std::string url = kVcRedistDownloadUrl;
  // Only Yes leads to an open call. A failed open and a missing display each leave one record,
  // while a plain No and a successful open leave none.
  for (const Case& tc :
       {Case{"yes, opened", DialogAnswer::Yes, true, 1, ""},
        Case{"yes, open failed", DialogAnswer::Yes, false, 1, "failed to open Visual C++ Runtime download URL: " + url},
        Case{"no", DialogAnswer::No, true, 0, ""},
        Case{"no display", DialogAnswer::NoDisplay, true, 0,
             "Visual C++ Runtime dialog not shown (no display); answered No"}}) {
    // A fresh log folder for each case keeps the line count from including records of earlier
    // cases.
    ScratchDir dir;
    ScopedEnv logdir("PELLORA_LOG_DIR", dir.path().string());
    int opens = 0;
    std::string opened;
    RuntimeDialogHooks hooks;
    hooks.ask = [&](const YesNoQuestion&) { return tc.answer; };
    hooks.open_url = [&](std::string_view u) -> Status {
      ++opens;
      opened = u;
      if (tc.open_ok) return {};
      return fail(SupervisorError::io("no handler"));
    };
    show_vc_runtime_missing_dialog(hooks);
    EXPECT_EQ(opens, tc.opens) << tc.name;
    if (opens) {
      EXPECT_EQ(opened, url) << tc.name;
    }
    auto lines = read_lines(dir / "supervisor.err.log.jsonl");
    if (tc.logged.empty()) {
      EXPECT_TRUE(lines.empty()) << tc.name;
    } else {
      ASSERT_EQ(lines.size(), 1u) << tc.name;
      EXPECT_EQ(Json::parse(lines[0])["message"], tc.logged) << tc.name;
    }
  }
}
