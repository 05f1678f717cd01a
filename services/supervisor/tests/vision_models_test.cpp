/*
 * Runs provision_vision_models on scratch install roots against a local HTTP server and checks the
 * status, the progress steps, the notices and the files left on disk. The provisioning tests write
 * a config under data/config or defaults and call provision, which collects the outcome in a Run.
 * The server gives fixed answers and counts its hits, so a test can tell whether a download took
 * place. The last test calls unpack_model_archive directly, without config or server.
 */
#include "startup/vision_models.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <sstream>

#include "pellora/common/sha256.h"
#include "pellora/testing/zip_writer.h"
#include "support/fixed_answer_server.h"
#include "support/scratch.h"
#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::testing::names_in;
using pellora::testing::ZipItem;

namespace {

// 100,007 bytes with a tail that differs from the rest, so a body cut short fails both the
// comparison and the digest.
const std::string kGesture = std::string(100000, 'g') + "gesture";

// Mixes a folder entry, a name written with a backslash and an entry packed with method 8, which
// is deflate in the zip format. DownloadsVerifiesAndUnpacks expects the backslash to count as a
// separator, so that det.onnx lands inside buffalo_m.
std::string face_pack() {
  return pellora::testing::build_zip({ZipItem{.name = "buffalo_m/"},
                                      ZipItem{.name = "buffalo_m\\det.onnx", .data = std::string(5000, 'd')},
                                      ZipItem{.name = "buffalo_m/w600k.onnx",
                                              .data = "weights",
                                              .method = 8,
                                              .packed = pellora::testing::raw_deflate("weights")}});
}

// The good entry comes before the one that climbs out of the target. An unpacker that wrote files
// as it read them would already have placed ok.onnx, which DownloadFailuresEndTheStart would
// notice as a leftover buffalo_m folder.
std::string escaping_pack() {
  return pellora::testing::build_zip(
      {ZipItem{.name = "buffalo_m/ok.onnx", .data = "ok"}, ZipItem{.name = "..\\evil.onnx", .data = "evil"}});
}

// Serves the models under /m, a redirect inside and one outside /m, and a missing file.
class ModelServer : public pellora::testing::FixedAnswerServer {
 public:
  // The address behind /m/away is on the same host and port as the allowlisted /m, so a redirect
  // check that compared hosts alone would let it through. The routes are set before start() so
  // that no request can come in ahead of them.
  ModelServer() {
    serve("/m/gesture.task", kGesture);
    serve("/m/buffalo_m.zip", face_pack());
    serve("/m/escaping.zip", escaping_pack());
    redirect("/m/hop", "/m/gesture.task");
    redirect("/m/away", "/x/gesture.task");
    serve("/x/gesture.task", "outside");
    status("/m/missing", 404);
    start();
  }
};

// The defaulted comparison lets a test match a whole run's steps, texts, percentages and order
// together, as one vector.
struct Step {
  std::string text;
  std::uint32_t percent;
  bool operator==(const Step&) const = default;
};

// GoogleTest prints a Step through this when a comparison fails; without it the message would show
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Step& s) { return os << s.percent << " " << s.text; }

struct Run {
  Status status;
  std::vector<Step> steps;
  std::string notices;
};

// One provisioning run with install root `root` (runtime folder root/runtime, data folder root/data).
Run provision(const fs::path& root) {
  auto channel = make_progress_channel();
  std::ostringstream notices;
  Run run;
  run.status = provision_vision_models(supervisor_paths_from(root / "runtime", root / "data", root / "logs"),
                                       channel.sender, notices);
  BootstrapProgress p;
  // Provisioning has returned by now, so a zero timeout is enough: the loop takes what is queued
  // and ends at the first answer that is not a message.
  while (channel.receiver.receive(p, std::chrono::milliseconds(0)) == ProgressChannel::RecvStatus::Message) {
    run.steps.push_back({p.text, p.percent});
  }
  run.notices = notices.str();
  return run;
}

fs::path models(const ScratchDir& dir) { return dir / "data/vision/models"; }

// `extra` is pasted in right after the url, so it has to bring its own leading comma, as in
// ,"sha256":"00". The values are not escaped either, which lets a test write exactly the text it
// wants the parser to see.
std::string model_json(const std::string& id, const std::string& file, const std::string& url,
                       const std::string& extra = "") {
  return R"({"id":")" + id + R"(","fileName":")" + file + R"(","url":")" + url + "\"" + extra + "}";
}

// `allowlist` is the text of a JSON array, not a bare address, so a test can also pass odd lists
// such as one with a blank entry. The comma goes in front of each entry after the first; no
// entries give an empty array.
std::string config_json(const std::string& allowlist, const std::vector<std::string>& entries) {
  std::string out = R"({"allowlist":)" + allowlist + R"(,"models":[)";
  for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
  return out + "]}";
}

std::string upper(std::string s) {
  // toupper is defined for EOF and unsigned char values, so a negative char has to be converted
  // first.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TEST(VisionModels, NothingToDoWithoutModels) {
  // The null entry stands for having no config file at all. An allowlist without models is also
  // nothing to do: in each case the run succeeds without a step and does not even create
  // data/vision.
  const char* configs[] = {nullptr, "{}", R"({"models":[]})", R"({"allowlist":["https://a"]})"};
  for (const char* config : configs) {
    SCOPED_TRACE(config ? config : "no file");
    ScratchDir dir;
    if (config) write_text(dir / "defaults/vision-models.json", config);
    auto run = provision(dir.path());
    ASSERT_TRUE(run.status) << run.status.error().text;
    EXPECT_TRUE(run.steps.empty());
    EXPECT_FALSE(fs::exists(dir / "data/vision"));
  }
}

// The file under data/config takes precedence over the one under defaults. Once it exists, an
// error in it ends the run, although the valid defaults file would have let the start succeed.
TEST(VisionModels, DamagedDataConfigFailsWithoutTryingTheShippedOne) {
  ScratchDir dir;
  write_text(dir / "data/config/vision-models.json", R"({"models":[{"id":"gesture"}]})");
  write_text(dir / "defaults/vision-models.json", "{}");
  auto run = provision(dir.path());
  ASSERT_FALSE(run.status);
  EXPECT_EQ(run.status.error().kind, ErrorKind::Json);
  EXPECT_NE(run.status.error().text.find("struct VisionModel: missing field `fileName`"), std::string::npos)
      << run.status.error().text;
  EXPECT_TRUE(run.steps.empty());

  // A repeated key is refused even though both values are the same empty list.
  write_text(dir / "data/config/vision-models.json", R"({"models":[], "models":[]})");
  run = provision(dir.path());
  ASSERT_FALSE(run.status);
  EXPECT_EQ(run.status.error().kind, ErrorKind::Json);
}

TEST(VisionModels, PresentModelsAreNeitherDownloadedNorChecked) {
  ScratchDir dir;
  // The shipped file names an address that would fail; presence wins before it is looked at.
  write_text(dir / "defaults/vision-models.json",
             config_json(R"(["http://127.0.0.1:1"])",
                         {model_json("gesture", "gesture_recognizer.task", "http://127.0.0.1:1/g", R"(,"sha256":"00")"),
                          model_json("insightface", "buffalo_m.zip", "http://127.0.0.1:1/f",
                                     R"(,"requiresLicenseAcceptance":"any type")")}));
  // Being there is enough: a single byte passes although the configured digest is 00. For the zip
  // model the folder named after the archive without its suffix is what counts; here it is empty
  // and there is no buffalo_m.zip beside it.
  write_text(models(dir) / "gesture_recognizer.task", "x");
  fs::create_directories(models(dir) / "buffalo_m");
  auto run = provision(dir.path());
  ASSERT_TRUE(run.status) << run.status.error().text;
  // The percentages move up by five per model: gesture is checked at 28 and found at 29,
  // insightface at 33 and 34.
  EXPECT_EQ(run.steps, (std::vector<Step>{{"Vision-Modellordner wird angelegt", 26},
                                          {"Vision-Modell gesture wird geprueft", 28},
                                          {"Vision-Modell gesture ist vorhanden", 29},
                                          {"Vision-Modell insightface wird geprueft", 33},
                                          {"Vision-Modell insightface ist vorhanden", 34}}));
}

TEST(VisionModels, UnconfiguredModelsAreSkippedWithANotice) {
  ModelServer server;
  struct Case {
    std::string allowlist;
    std::string url;
    std::string notice;
  } cases[] = {
      {"[]", "  ", "vision model gesture has no URL configured\n"},
      {"[]", server.base() + "/m/gesture.task", "vision model gesture URL is not allowlisted\n"},
      {R"([""])", server.base() + "/m/gesture.task", "vision model gesture URL is not allowlisted\n"},
      {R"(["  "])", server.base() + "/m/gesture.task", "vision model gesture URL is not allowlisted\n"},
      {"[\"" + server.base() + "/m\"]", " " + server.base() + "/m/gesture.task",
       "vision model gesture URL is not allowlisted\n"},
      {"[\"http://127.0.0.1\"]", server.base() + "/m/gesture.task", "vision model gesture URL is not allowlisted\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allowlist + " " + c.url);
    ScratchDir dir;
    write_text(dir / "data/config/vision-models.json",
               config_json(c.allowlist, {model_json("gesture", "gesture_recognizer.task", c.url)}));
    auto run = provision(dir.path());
    ASSERT_TRUE(run.status) << run.status.error().text;
    EXPECT_EQ(run.notices, c.notice);
    // The check is the last step reported, and the status is still a success: a model that is not
    // configured does not stop the start.
    EXPECT_EQ(run.steps.back(), (Step{"Vision-Modell gesture wird geprueft", 28}));
    EXPECT_TRUE(names_in(models(dir)).empty());
  }
  // Counted over all the cases together, so none of them may have sent a request.
  EXPECT_EQ(server.hits(), 0);
}

TEST(VisionModels, DownloadsVerifiesAndUnpacks) {
  ModelServer server;
  ScratchDir dir;
  const std::string m = server.base() + "/m";
  // The digest is given in upper case with a trailing blank and must still be accepted. The
  // gesture address goes through /m/hop, so this also covers a redirect that stays inside the
  // allowlist.
  write_text(dir / "data/config/vision-models.json",
             config_json("[\"" + m + "\"]",
                         {model_json("gesture", "gesture_recognizer.task", m + "/hop",
                                     R"(,"sha256":")" + upper(pellora::common::sha256_hex(kGesture)) + " \""),
                          model_json("insightface", "buffalo_m.zip", m + "/buffalo_m.zip")}));
  auto run = provision(dir.path());
  ASSERT_TRUE(run.status) << run.status.error().text;
  // Optional steps show up just where they apply: gesture has a digest and is verified but not
  // unpacked, while insightface has no digest and goes from download straight to unpacking.
  EXPECT_EQ(run.steps, (std::vector<Step>{{"Vision-Modellordner wird angelegt", 26},
                                          {"Vision-Modell gesture wird geprueft", 28},
                                          {"Vision-Modell gesture wird heruntergeladen", 30},
                                          {"Vision-Modell gesture wird verifiziert", 31},
                                          {"Vision-Modell gesture ist bereit", 33},
                                          {"Vision-Modell insightface wird geprueft", 33},
                                          {"Vision-Modell insightface wird heruntergeladen", 35},
                                          {"Vision-Modell insightface wird entpackt", 37},
                                          {"Vision-Modell insightface ist bereit", 38}}));
  EXPECT_EQ(server.agent(), "pellora-supervisor");
  EXPECT_EQ(read_text(models(dir) / "gesture_recognizer.task"), kGesture);
  EXPECT_EQ(read_text(models(dir) / "buffalo_m/det.onnx"), std::string(5000, 'd'));
  EXPECT_EQ(read_text(models(dir) / "buffalo_m/w600k.onnx"), "weights");
  // The archive stays beside its unpacked folder, and no temporary name is left.
  EXPECT_EQ(names_in(models(dir)), (std::vector<std::string>{"buffalo_m", "buffalo_m.zip", "gesture_recognizer.task"}));

  // The second run must find both models on disk, so the hit count may not move.
  const int hits = server.hits();
  run = provision(dir.path());
  ASSERT_TRUE(run.status) << run.status.error().text;
  EXPECT_EQ(server.hits(), hits);
  EXPECT_EQ(run.steps[2], (Step{"Vision-Modell gesture ist vorhanden", 29}));
}

TEST(VisionModels, DigestMismatchLeavesNothingThatCountsAsPresent) {
  ModelServer server;
  ScratchDir dir;
  const std::string m = server.base() + "/m";
  // 64 digits after a blank have the length of a real digest but the wrong value. The error is
  // expected to quote the configured text as it stands, blank included.
  const std::string wrong = " " + std::string(64, 'A');
  write_text(dir / "data/config/vision-models.json",
             config_json("[\"" + m + "\"]", {model_json("gesture", "gesture_recognizer.task", m + "/gesture.task",
                                                        R"(,"sha256":")" + wrong + "\"")}));
  // The second round shows that the failed download left nothing that passes for a present model:
  // it has to fetch the file again, which makes two hits in all.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto run = provision(dir.path());
    ASSERT_FALSE(run.status);
    EXPECT_EQ(run.status.error().text, "sha256 mismatch for " +
                                           fs::absolute(models(dir) / "gesture_recognizer.task").string() +
                                           ": expected " + wrong + ", got " + pellora::common::sha256_hex(kGesture));
    EXPECT_EQ(run.steps.back(), (Step{"Vision-Modell gesture wird verifiziert", 31}));
    EXPECT_TRUE(names_in(models(dir)).empty());
  }
  EXPECT_EQ(server.hits(), 2);
}

TEST(VisionModels, DownloadFailuresEndTheStart) {
  ModelServer server;
  const std::string m = server.base() + "/m";
  struct Case {
    std::string file;
    std::string url;
    std::string error_part;
  } cases[] = {
      {"gesture_recognizer.task", m + "/away", "redirect to " + server.base() + "/x/gesture.task is not allowlisted"},
      {"gesture_recognizer.task", m + "/missing", "404"},
      {"../gesture_recognizer.task", m + "/gesture.task", "fileName must be a plain file name"},
      {"sub/gesture.task", m + "/gesture.task", "fileName must be a plain file name"},
      {"buffalo_m.zip", m + "/escaping.zip", "zip entry escapes target"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + " " + c.file);
    ScratchDir dir;
    write_text(dir / "data/config/vision-models.json",
               config_json("[\"" + m + "\"]", {model_json("insightface", c.file, c.url)}));
    auto run = provision(dir.path());
    ASSERT_FALSE(run.status);
    EXPECT_NE(run.status.error().text.find(c.error_part), std::string::npos) << run.status.error().text;
    EXPECT_FALSE(fs::exists(models(dir) / "buffalo_m"));
    // Where ../gesture_recognizer.task would end up if the name were joined to the models folder
    // unchecked.
    EXPECT_FALSE(fs::exists(dir / "data/vision/gesture_recognizer.task"));
    // After the failed unpacking the downloaded archive may remain; no other name may, neither a
    // partial download nor a staging folder.
    for (const auto& name : names_in(models(dir))) EXPECT_EQ(name, "buffalo_m.zip");
  }
}

// PACK.ZIP is kept as a plain file because its suffix is not in lower case, so no unpacking step
// appears between download and ready.
TEST(VisionModels, ArchiveSuffixIsCaseSensitiveAndPercentagesClamp) {
  ModelServer server;
  ScratchDir dir;
  const std::string m = server.base() + "/m";
  std::vector<std::string> entries = {model_json("pack", "PACK.ZIP", m + "/buffalo_m.zip")};
  // Fifteen more models share one file that is already present, so their blank addresses do not
  // matter. With five points per model, the last one at index 15 would report 29 + 15 * 5 = 104,
  // which is held at 100; the one before it reaches 99.
  for (int i = 1; i < 16; ++i) entries.push_back(model_json("m" + std::to_string(i), "m.task", ""));
  write_text(dir / "data/config/vision-models.json", config_json("[\"" + m + "/\"]", entries));
  write_text(models(dir) / "m.task", "present");
  auto run = provision(dir.path());
  ASSERT_TRUE(run.status) << run.status.error().text;
  EXPECT_TRUE(fs::exists(models(dir) / "PACK.ZIP"));
  EXPECT_FALSE(fs::exists(models(dir) / "buffalo_m"));
  EXPECT_EQ(run.steps[2], (Step{"Vision-Modell pack wird heruntergeladen", 30}));
  EXPECT_EQ(run.steps[3], (Step{"Vision-Modell pack ist bereit", 33}));
  EXPECT_EQ(run.steps.back(), (Step{"Vision-Modell m15 ist vorhanden", 100}));
}

// Unpacking into a folder that already holds files merges: a file with the same name is replaced,
// one that the archive does not contain stays. The archive lies in the target folder itself and
// must survive as well.
TEST(VisionModels, UnpackReplacesFilesAndLeavesNoStaging) {
  ScratchDir dir;
  const fs::path archive = dir / "m/pack.zip";
  pellora::testing::write_zip(archive, {ZipItem{.name = "shared/a.txt", .data = "new"}});
  write_text(dir / "m/shared/a.txt", "old");
  write_text(dir / "m/shared/keep.txt", "keep");
  ASSERT_TRUE(unpack_model_archive(archive, dir / "m"));
  EXPECT_EQ(read_text(dir / "m/shared/a.txt"), "new");
  EXPECT_EQ(read_text(dir / "m/shared/keep.txt"), "keep");
  EXPECT_EQ(names_in(dir / "m"), (std::vector<std::string>{"pack.zip", "shared"}));
}
