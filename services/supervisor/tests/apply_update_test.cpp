/*
 * Checks how an update request becomes installed files: the handler writes a job, the overlay
 * copies a release over the installation, and recovery deals with an overlay that was cut short.
 * The process starter, the launcher and the file hooks are fakes that record calls or inject
 * failures, while the files are real and live in scratch folders. The crash tests extend the
 * overlay fixture, kill an overlay part way and compare the tree with a snapshot taken before. A
 * finished overlay removes the request file and a failed one moves it aside, so loops write it
 * again for every round.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include <fmt/format.h>

#include "overlay_crash.h"
#include "paths.h"
#include "pellora/common/json_strict.h"
#include "pellora/testing/zip_writer.h"
#include "requests/apply_update_request.h"
#include "requests/overlay_run.h"
#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::common::Json;
namespace fs = std::filesystem;

namespace {

// Zips the content of `folder` (top level as given) into `zip` with bsdtar.
void make_zip(const fs::path& folder, const fs::path& zip) {
  // The cd makes the entry names relative to `folder`, so `zip` has to be an absolute path. The
  // shell expands the star, which leaves out names that start with a dot, and the quoting holds
  // only while neither path contains a single quote.
  std::string cmd = "cd '" + folder.string() + "' && bsdtar --format zip -cf '" + zip.string() + "' *";
  // ASSERT_EQ leaves only this helper when it fails; the calling test is marked as failed but runs
  // on.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

Json read_json(const fs::path& p) { return Json::parse(read_text(p)); }

// Drives handle_apply_update_request with a real request file and a starter that only takes notes,
// so no helper process is made.
class ApplyUpdateHandler : public ::testing::Test {
 protected:
  ScratchDir dir;
  // The runtime folder lies directly in the scratch folder, which makes the scratch folder the
  // install root that the job has to name.
  SupervisorPaths paths = supervisor_paths_from(dir / "runtime", dir / "data", dir / "logs");
  std::vector<std::pair<fs::path, std::vector<std::string>>> started;
  // Reports success after noting program and arguments. It captures the fixture itself, so it must
  // not be used after the test ends.
  DetachedStarter starter = [this](const fs::path& program, const std::vector<std::string>& args) {
    started.emplace_back(program, args);
    return pellora::common::Status{};
  };
  void SetUp() override {
    fs::create_directories(paths.runtime_dir);
    // Plain text is enough here: the handler accepts this file as the archive, so its content
    // matters only to the overlay later on.
    write_text(dir / "release.zip", "zip");
  }
  // Pastes the values into the JSON unescaped, so the caller has to escape them. The C++ literal
  // "a\\\\b" puts a\\b into the file, which JSON reads as a\b. `extra` follows the last member and
  // therefore has to begin with a comma.
  void request(const std::string& mode, const std::string& archive, const std::string& version,
               const std::string& extra = "") {
    write_text(paths.apply_update_request_path, R"({"mode":")" + mode + R"(","archivePath":")" + archive +
                                                    R"(","targetVersion":")" + version + R"(","requestedAt":"t")" +
                                                    extra + "}");
  }
};

}  // namespace

TEST_F(ApplyUpdateHandler, RefusesBadRequestsBeforeWritingAnything) {
  // Each row has one thing wrong and the rest valid, so the needle shows which check refused it.
  // The first row differs from the accepted mode only in the case of two letters.
  struct Case {
    std::string mode, archive, version;
    const char* needle;
  } cases[] = {
      {"inplaceoverlay", (dir / "release.zip").string(), "1.0.0", "unsupported apply update mode: inplaceoverlay"},
      {"inPlaceOverlay", (dir / "missing.zip").string(), "1.0.0", "update archive missing: "},
      {"inPlaceOverlay", (dir / "release.zip").string(), "../1.0.0", "invalid target version"},
      {"inPlaceOverlay", (dir / "release.zip").string(), "a\\\\b", "invalid target version"},
      {"inPlaceOverlay", (dir / "release.zip").string(), "..", "invalid target version"},
  };
  for (const auto& c : cases) {
    request(c.mode, c.archive, c.version);
    auto s = handle_apply_update_request(paths, starter);
    ASSERT_FALSE(s) << c.version;
    EXPECT_NE(s.error().text.find(c.needle), std::string::npos) << s.error().text;
  }
  // Checked once after the loop, because `started` and the runtime folder carry over from row to
  // row: a start or a job file from any of them would still show here.
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(fs::exists(paths.runtime_dir / kOverlayJobFileName));
}

TEST_F(ApplyUpdateHandler, WritesJobAndStartsHelperBesideTheProgram) {
  // A quote in the version is allowed, unlike the path separators and the dots refused above.
  request("inPlaceOverlay", (dir / "release.zip").string(), "0.7.0's");
  ASSERT_TRUE(handle_apply_update_request(paths, starter));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first.filename(), kOverlayProgramName);
  EXPECT_EQ(started[0].second, (std::vector<std::string>{"--job", (paths.runtime_dir / kOverlayJobFileName).string()}));
  auto job = read_overlay_job(paths.runtime_dir / kOverlayJobFileName);
  ASSERT_TRUE(job) << job.error().text;
  EXPECT_EQ(job->target_version, "0.7.0's");  // values travel as data, quotes and all
  EXPECT_EQ(job->install_root, dir.path());
  // The request names no supervisorPid, so the job carries the id of the process that handled the
  // request.
  EXPECT_EQ(job->supervisor_pid, static_cast<std::uint32_t>(::getpid()));

  // A pid given in the request wins over the handler's own, even when it is 0. The job file of the
  // first request is overwritten.
  request("inPlaceOverlay", (dir / "release.zip").string(), "1", R"(,"supervisorPid":0)");
  ASSERT_TRUE(handle_apply_update_request(paths, starter));
  EXPECT_EQ(read_overlay_job(paths.runtime_dir / kOverlayJobFileName)->supervisor_pid, 0u);

  // Fails as a real starter would, to show that its error text is kept and gets a prefix.
  DetachedStarter broken = [](const fs::path&, const std::vector<std::string>&) {
    return pellora::common::Status(std::unexpected(pellora::common::Error::io("Permission denied (os error 13)")));
  };
  // No new request is written, so this call also relies on the handler leaving the request file in
  // place after a successful start.
  auto s = handle_apply_update_request(paths, broken);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text, "failed to start apply update process: Permission denied (os error 13)");
}

TEST(InstallRootFromRuntimeDir, ParentOrWorkingFolder) {
  auto cwd = fs::current_path();
  EXPECT_EQ(install_root_from_runtime_dir("/opt/pellora/runtime"), "/opt/pellora");
  // For std::filesystem the parent of a path with a trailing slash is the same path without it, so
  // the slash has to be dropped before the parent is taken.
  EXPECT_EQ(install_root_from_runtime_dir("/opt/pellora/runtime/"), "/opt/pellora");
  EXPECT_EQ(install_root_from_runtime_dir("demo/runtime"), "demo");
  // A bare name has an empty parent path, which stands for the working folder.
  EXPECT_EQ(install_root_from_runtime_dir("runtime"), cwd);
  EXPECT_EQ(install_root_from_runtime_dir("runtime/"), cwd);
  // The parent of "/" is "/" itself, so the root has no real parent and falls back to the working
  // folder too.
  EXPECT_EQ(install_root_from_runtime_dir("/"), cwd);
}

TEST(StartDetached, ReportsExecErrorsAndDetaches) {
  ScratchDir dir;
  // A program that cannot be executed has to show up as the error of the call itself, not as a
  // process that quietly ends.
  auto missing = start_detached(dir / "no-such-program", {});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text.find("No such file"), std::string::npos);
  write_text(dir / "marker.sh", "#!/bin/sh\necho \"$1\" > \"$2\"\n");
  ::chmod((dir / "marker.sh").c_str(), 0755);
  // The space in the first argument shows that arguments are passed on unsplit: were it split, the
  // script would get "it" and "ran" and write to a file named "ran".
  ASSERT_TRUE(start_detached(dir / "marker.sh", {"it ran", (dir / "out").string()}));
  // Nobody waits for a detached program, so poll for up to 200 times 10 ms, or 2 seconds. The
  // shell creates the output file before echo fills it, which is why the loop waits for content
  // and not just for the file.
  for (int i = 0; i < 200 && read_text(dir / "out").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(read_text(dir / "out"), "it ran\n");
}

// A small installation in `root`, a release folder still to be zipped, and a launcher that takes
// notes instead of starting a program. Release and archive lie outside `root`, so they never
// appear in a snapshot of the installation.
class Overlay : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Members are initialised in the order they are declared, so `dir`, `root` and `runtime` have to
  // stay in this order.
  fs::path root = dir / "root";
  fs::path runtime = root / "runtime";
  fs::path release = dir / "release";
  std::vector<std::pair<fs::path, fs::path>> launched;
  std::vector<std::string> launched_content;  // the program file's content when it was started
  // Reads the program file at the moment of the launch, so a test can tell whether the old or the
  // new binary was in place by then, whatever happens to the file afterwards.
  Launcher launcher = [this](const fs::path& program, const fs::path& cwd) {
    launched.emplace_back(program, cwd);
    launched_content.push_back(read_text(program));
    return pellora::common::Status{};
  };
  OverlayJob job;

  // Leaves release.zip out on purpose of the order: a test first adds files to `release` or writes
  // a broken archive, then runs the overlay.
  void SetUp() override {
    write_text(root / "pellora-supervisor", "old binary");
    write_text(root / "defaults/launcher.env", "OLD=1\n");
    write_text(root / "keep.txt", "not in the archive");
    write_text(root / "data/family.db", "precious");
    write_text(runtime / "apply-update-request.json", "{}");
    write_text(release / "pellora-supervisor", "new binary");
    ::chmod((release / "pellora-supervisor").c_str(), 0755);
    write_text(release / "defaults/launcher.env", "NEW=1\n");
    // The archive also carries the three folders an update must not touch, two of them in a
    // different letter case, so the overlay has to compare these names without regard to case.
    write_text(release / "Data/family.db", "from the archive");
    write_text(release / "LOGS/x", "from the archive");
    write_text(release / "runtime/x", "from the archive");
    // The values are given by position, so they have to follow the order of the members of
    // OverlayJob.
    job = {
        root, dir / "release.zip", root / "pellora-supervisor", runtime / "apply-update-request.json", runtime, "0.7.0",
        0};
  }
  // Expects release.zip to be there already. A second run in the same test needs the request file
  // written anew.
  pellora::common::Status run() { return run_overlay(job, launcher, std::chrono::milliseconds(0)); }
};

TEST_F(Overlay, CopiesReleaseOverRootAndStartsSupervisor) {
  make_zip(release, dir / "release.zip");
  // The folder name ends in the job's target version, so this run meets the leftover; it must not
  // survive into the new attempt.
  write_text(runtime / "apply-update-0.7.0/stale", "left from an earlier try");
  auto s = run();
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(read_text(root / "pellora-supervisor"), "new binary");
  struct stat st;
  ASSERT_EQ(::stat((root / "pellora-supervisor").c_str(), &st), 0);
  // The old binary was written without any chmod, so the execute bit can only have come from the
  // 0755 of the release through the archive.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_EQ(read_text(root / "defaults/launcher.env"), "NEW=1\n");
  EXPECT_EQ(read_text(root / "keep.txt"), "not in the archive");
  EXPECT_EQ(read_text(root / "data/family.db"), "precious");
  // On a file system that tells letter cases apart, a folder copied by mistake would stand as
  // "Data" beside "data", so its absence has to be checked as well as the old content.
  EXPECT_FALSE(fs::exists(root / "Data"));
  EXPECT_FALSE(fs::exists(root / "LOGS"));
  EXPECT_FALSE(fs::exists(runtime / "x"));
  EXPECT_FALSE(fs::exists(runtime / "apply-update-0.7.0/stale"));
  EXPECT_FALSE(fs::exists(runtime / "apply-update-request.json"));
  auto last = read_json(runtime / "last-update.json");
  EXPECT_EQ(last["targetVersion"], "0.7.0");
  // Date 10, the T 1, time 8, the point with seven digits 8 and the Z 1 make 28 characters.
  EXPECT_EQ(last["appliedAt"].get<std::string>().size(), 28u);  // 2026-01-31T18:04:05.1234567Z
  auto status = read_json(runtime / "update-status.json");
  EXPECT_EQ(status["phase"], "idle");
  EXPECT_EQ(status["phaseText"], "Bereit");
  EXPECT_EQ(status["updateAvailable"], false);
  EXPECT_EQ(status["targetVersion"], nullptr);
  ASSERT_EQ(launched.size(), 1u);
  // The supervisor is started with the install root as its working folder.
  EXPECT_EQ(launched[0], std::make_pair(root / "pellora-supervisor", root));
}

TEST_F(Overlay, FailureRecordsItAndStartsTheOldSupervisorAgain) {
  // The overlay fails while reading the archive, before there is any new file to copy, so the old
  // binary must be what gets launched.
  write_text(dir / "release.zip", "this is no zip archive");
  struct Case {
    const char* what;
    // Decides the version reported as current: with a last-update.json its targetVersion counts,
    // here 0.6.9, and without one the version built into the program.
    std::optional<std::string> last_update;  // last-update.json before the overlay
    const char* installed;
  } cases[] = {
      {"no overlay before", std::nullopt, "0.6.7"},  // the version this program belongs to
      {"an earlier overlay", R"({"targetVersion":"0.6.9","appliedAt":"x","archivePath":"y"})", "0.6.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    launched.clear();
    launched_content.clear();
    // Undo what the round before left, so that the checks below see only files written by this
    // run.
    fs::remove(runtime / "apply-update-request.failed.json");
    write_text(runtime / "apply-update-request.json", "{}");
    fs::remove(runtime / "last-update.json");
    if (c.last_update) write_text(runtime / "last-update.json", *c.last_update);
    auto s = run();
    ASSERT_FALSE(s);
    auto failed = read_json(runtime / "apply-update.failed.json");
    EXPECT_EQ(failed["targetVersion"], "0.7.0");
    // The caller and the record on disk get the same text.
    EXPECT_EQ(failed["error"], s.error().text);
    auto status = read_json(runtime / "update-status.json");
    EXPECT_EQ(status["phase"], "failed");
    EXPECT_EQ(status["phaseText"], "Update konnte nicht angewendet werden");
    EXPECT_EQ(status["updateAvailable"], true);
    EXPECT_EQ(status["currentVersion"], c.installed);
    EXPECT_EQ(status["latestVersion"], "0.7.0");
    EXPECT_EQ(status["targetVersion"], "0.7.0");
    EXPECT_EQ(status["archivePath"], (dir / "release.zip").string());
    // Moved aside before the supervisor starts, so that it does not run the same overlay again.
    EXPECT_FALSE(fs::exists(runtime / "apply-update-request.json"));
    EXPECT_TRUE(fs::exists(runtime / "apply-update-request.failed.json"));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], std::make_pair(root / "pellora-supervisor", root));
    EXPECT_EQ(launched_content[0], "old binary");
  }
}

TEST_F(Overlay, ShippedUpdateConfigIsSeededOnlyWhenItNamesSomething) {
  make_zip(release, dir / "release.zip");
  // Seeding needs a usable value in the shipped file and no local file yet. An empty text, null
  // and an empty list name nothing, and neither does a list as githubToken, while an object as
  // publicKeyBase64 counts even when it is empty. Text that is not JSON fails the whole overlay.
  struct Case {
    const char* shipped;  // defaults/update.json
    bool local_exists;
    bool copied;
    bool fails;
  } cases[] = {
      {R"({"releaseApiUrl":"https://example.test/api"})", false, true, false},
      {R"({"releaseApiUrl":"","githubToken":null,"publicKeyBase64":[]})", false, false, false},
      {R"({"githubToken":[0]})", false, false, false},
      {R"({"publicKeyBase64":{}})", false, true, false},
      {R"({"releaseApiUrl":"https://example.test/api"})", true, false, false},
      {"not json", false, false, true},
  };
  for (const auto& c : cases) {
    // A file seeded in an earlier round would otherwise pass for a local one and stop the seeding.
    fs::remove_all(root / "data/config");
    write_text(runtime / "apply-update-request.json", "{}");
    // Written into the installation and not the release. The archive has no defaults/update.json,
    // so the copy step leaves this one as it is.
    write_text(root / "defaults/update.json", c.shipped);
    if (c.local_exists) write_text(root / "data/config/update.json", "local");
    auto s = run();
    // `!s` is true when the overlay failed, so it is compared with the expected failure.
    EXPECT_EQ(!s, c.fails) << c.shipped;
    if (c.local_exists) {
      EXPECT_EQ(read_text(root / "data/config/update.json"), "local");
    } else {
      EXPECT_EQ(fs::exists(root / "data/config/update.json"), c.copied) << c.shipped;
      if (c.copied) {
        EXPECT_EQ(read_text(root / "data/config/update.json"), c.shipped);
      }
    }
    fs::remove(root / "defaults/update.json");
  }
}

TEST_F(Overlay, PlantedLinksAreNeverWrittenThrough) {
  write_text(release / "app/lib.so", "new library");
  write_text(release / "app2/x.txt", "new x");
  make_zip(release, dir / "release.zip");
  // Beside the installation, so any change in here can only come from writing through one of the
  // links.
  const fs::path outside = dir / "outside";
  write_text(outside / "victim.txt", "untouched");
  write_text(outside / "folder/lib.so", "untouched");
  // A link at the temporary name of a file the update replaces, and one at the file itself.
  fs::create_directories(root / "app");
  // Opening the temporary name for writing would follow this link and overwrite the victim. The
  // overlay has to clear the name first or refuse to follow it.
  fs::create_symlink(outside / "victim.txt", root / "pellora-supervisor.overlay-tmp");
  // Here the release has a plain file of the same name, and the link has to be replaced as an
  // entry without its target being touched.
  fs::create_symlink(outside / "victim.txt", root / "app/lib.so");

  auto s = run();
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(read_text(outside / "victim.txt"), "untouched");
  EXPECT_FALSE(fs::is_symlink(root / "pellora-supervisor"));
  EXPECT_EQ(read_text(root / "pellora-supervisor"), "new binary");
  // symlink_status looks at the name itself, so a link left behind would be noticed even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "pellora-supervisor.overlay-tmp")));
  EXPECT_FALSE(fs::is_symlink(root / "app/lib.so"));
  EXPECT_EQ(read_text(root / "app/lib.so"), "new library");

  // A folder of the installation that is a link: the update does not descend into it.
  write_text(runtime / "apply-update-request.json", "{}");
  // The first run made app2 as a real folder, which has to go before a link can take its name.
  fs::remove_all(root / "app2");
  fs::create_symlink(outside / "folder", root / "app2");
  auto refused = run();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            (root / "app2").string() + ": is a symbolic link; the update does not write through links");
  // Had the overlay followed the link, x.txt from the release would now lie beside lib.so.
  EXPECT_EQ(names_in(outside / "folder"), std::vector<std::string>{"lib.so"});
  // The refused run started the supervisor again too, on the files it left untouched.
  EXPECT_EQ(launched_content, (std::vector<std::string>{"new binary", "new binary"}));
}

namespace {

// Every entry below `root` with what it is: a link's target, a file's content and permissions, or a
// folder.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // Keys are paths relative to `root`, such as "app/lib.so", and the sorted map lets two snapshots
  // be compared with a plain ==.
  std::map<std::string, std::string> out;
  // By default the iterator does not enter linked folders, so a link counts as one entry and
  // nothing behind it is listed.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    // This has to come first, because is_directory follows links and would record a link to a
    // folder as "folder".
    if (it->is_symlink()) {
      out[rel] = "link to " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[rel] = "folder";
    } else {
      // The permissions are part of the text in octal, as in "old library (750)", so a file put
      // back with the wrong mode makes two snapshots differ.
      out[rel] = fmt::format("{} ({:o})", read_text(it->path()), static_cast<unsigned>(it->status().permissions()));
    }
  }
  return out;
}

}  // namespace

TEST_F(Overlay, RefusedOverlayChangesNothing) {
  // Many files on either side of the obstacle, whatever order the folder lists them in.
  for (char c = 'a'; c <= 'l'; ++c) write_text(release / (std::string(1, c) + ".txt"), "new");
  write_text(release / "app/lib.so", "new library");
  write_text(release / "app/sub/x", "new x");
  write_text(release / "tools/run", "new run");
  make_zip(release, dir / "release.zip");
  // Twelve installed files, a.txt to l.txt, that the release would change from "old" to "new". An
  // overlay that copied first and met the obstacle later would leave some of them changed.
  for (char c = 'a'; c <= 'l'; ++c) write_text(root / (std::string(1, c) + ".txt"), "old");
  write_text(dir / "outside/lib.so", "untouched");

  struct Case {
    const char* name;
    // Puts the obstacle in place. It is called after app and tools have been cleared, so no row
    // sees the obstacle of another.
    std::function<void()> plant;
    std::string error;
  } cases[] = {
      {"linked folder", [&] { fs::create_directory_symlink(dir / "outside", root / "app"); },
       (root / "app").string() + ": is a symbolic link; the update does not write through links"},
      {"linked folder further down",
       [&] {
         // Makes the real folder app first, so that the link sits one level down and a check of
         // the top level alone would miss it.
         write_text(root / "app/lib.so", "old library");
         fs::create_directory_symlink(dir / "outside", root / "app/sub");
       },
       (root / "app/sub").string() + ": is a symbolic link; the update does not write through links"},
      {"file where the update has a folder", [&] { write_text(root / "app", "a file"); },
       (root / "app").string() + ": is not a folder; the update has a folder of that name"},
      {"folder where the update has a file", [&] { fs::create_directories(root / "tools/run"); },
       (root / "tools/run").string() + ": is a folder; the update has a file of that name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // On a link, remove_all deletes the link and not what it points to, so the folder outside
    // keeps its lib.so from round to round.
    fs::remove_all(root / "app");
    fs::remove_all(root / "tools");
    c.plant();
    write_text(runtime / "apply-update-request.json", "{}");
    // Taken after planting, so the obstacle itself has to survive the refused overlay too.
    auto before = snapshot(root);
    before.erase("runtime/apply-update-request.json");
    auto refused = run();
    ASSERT_FALSE(refused);
    // The whole text is compared, so the message has to name the exact path that is in the way and
    // the kind of conflict.
    EXPECT_EQ(refused.error().text, c.error);
    auto after = snapshot(root);
    // Only the overlay's own records in runtime/ differ.
    std::erase_if(after, [](const auto& entry) { return entry.first.starts_with("runtime/"); });
    // The slash in the prefix keeps the entry of the runtime folder itself in the comparison; only
    // what lies inside is dropped.
    std::erase_if(before, [](const auto& entry) { return entry.first.starts_with("runtime/"); });
    EXPECT_EQ(after, before);
    EXPECT_EQ(read_text(dir / "outside/lib.so"), "untouched");
  }
  // Each refused overlay started the supervisor again, on the old files.
  EXPECT_EQ(launched_content, std::vector<std::string>(std::size(cases), "old binary"));
}

// The installation below `root` without the runtime folder, where the overlay keeps its own records.
std::map<std::string, std::string> installation(const fs::path& root) {
  auto entries = snapshot(root);
  // Without a slash in the prefix the folder's own entry goes as well, and so would any other
  // top-level name that begins with "runtime".
  std::erase_if(entries, [](const auto& entry) { return entry.first.starts_with("runtime"); });
  return entries;
}

TEST_F(Overlay, FailureAtAnyFilePutsEveryFileBack) {
  // The update replaces files, makes files in old and new folders, and update.json gets seeded.
  write_text(release / "app/lib.so", "new library");
  write_text(release / "app/sub/deep/x", "new x");
  write_text(release / "tools/run", "new run");
  write_text(release / "new.txt", "new");
  make_zip(release, dir / "release.zip");
  write_text(root / "app/lib.so", "old library");
  ::chmod((root / "app/lib.so").c_str(), 0750);
  // Makes tools a folder that existed before the update, so undoing tools/run must not take the
  // folder with it. app/sub, by contrast, is new and has to disappear again.
  write_text(root / "tools/other", "kept");
  write_text(root / "defaults/update.json", R"({"releaseApiUrl":"https://example.test/api"})");
  // pellora-supervisor, defaults/launcher.env, app/lib.so, app/sub/deep/x, tools/run, new.txt
  constexpr int kFiles = 6;

  // Taken once and compared in every round, so a round that left something behind would fail this
  // one and the rounds after it.
  const auto before = installation(root);
  for (int failing = 1; failing <= kFiles; ++failing) {
    SCOPED_TRACE(failing);
    launched_content.clear();
    write_text(runtime / "apply-update-request.json", "{}");
    int seen = 0;
    std::string failed_at;
    // Stands in for a full disk at the n-th file, after the files before it have been replaced.
    OverlayFileStep full_disk = [&](const fs::path& relative) -> pellora::common::Status {
      // With `failing` at 3 the first two calls succeed and the third returns the error, so two
      // files have been replaced by then and have to be put back.
      if (++seen < failing) return {};
      // Notes the name instead of assuming one, because the test does not fix the order in which
      // the overlay takes the files.
      failed_at = relative.string();
      return std::unexpected(pellora::common::Error::io(failed_at + ": No space left on device"));
    };
    // The hook is called ahead of each file, which makes its error look like a failure in the
    // middle of the copying.
    auto s = run_overlay(job, launcher, std::chrono::milliseconds(0), {.before_file = full_disk});
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text, failed_at + ": No space left on device");
    EXPECT_EQ(installation(root), before);
    // The folder did not exist before, so undoing the seeding has to remove the folder along with
    // update.json.
    EXPECT_FALSE(fs::exists(root / "data/config"));
    EXPECT_FALSE(fs::exists(runtime / kOverlayBackupFolderName));
    EXPECT_EQ(read_json(runtime / "apply-update.failed.json")["error"], s.error().text);
    EXPECT_EQ(launched_content, std::vector<std::string>{"old binary"});
  }

  // A failure of the file system itself: a folder stands where the temporary copy of tools/run goes.
  write_text(root / "tools/run.overlay-tmp/x", "in the way");
  write_text(runtime / "apply-update-request.json", "{}");
  // A new baseline, as the blocking folder now belongs to the tree that must stay unchanged.
  const auto blocked = installation(root);
  auto s = run();
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().text.find((root / "tools/run.overlay-tmp").string()), std::string::npos) << s.error().text;
  EXPECT_EQ(installation(root), blocked);
  EXPECT_FALSE(fs::exists(runtime / kOverlayBackupFolderName));

  // Without a failure the update is in place and nothing of the backup stays.
  fs::remove_all(root / "tools/run.overlay-tmp");
  write_text(runtime / "apply-update-request.json", "{}");
  // The same installation has been through seven failed overlays by now, six by the hook and one
  // by the blocked name, and still has to take the update.
  ASSERT_TRUE(run());
  EXPECT_EQ(read_text(root / "app/sub/deep/x"), "new x");
  EXPECT_EQ(read_text(root / "app/lib.so"), "new library");
  EXPECT_EQ(read_text(root / "data/config/update.json"), R"({"releaseApiUrl":"https://example.test/api"})");
  EXPECT_FALSE(fs::exists(runtime / kOverlayBackupFolderName));
}

// Runs the real helper program on a job file, with shell scripts in the place of the old and the
// new supervisor, so exit code, error output and the restart are all seen from outside.
TEST(OverlayHelper, RefusedArchiveStartsTheOldSupervisorAgain) {
  ScratchDir dir;
  const fs::path root = dir / "root";
  const fs::path runtime = root / "runtime";
  // Lies outside `root`, so the note written by the started supervisor does not disturb the
  // comparison of the installation.
  const fs::path started = dir / "started";
  // Stands in for the supervisor: notes which one ran, and in which folder.
  auto supervisor = [&](const std::string& which) {
    // Each start appends a line such as "old /path/to/root". $(pwd) is evaluated when the script
    // runs, so it shows the working folder the helper gave it.
    return "#!/bin/sh\necho " + which + " \"$(pwd)\" >> '" + started.string() + "'\n";
  };
  write_text(root / "pellora-supervisor", supervisor("old"));
  ::chmod((root / "pellora-supervisor").c_str(), 0755);
  // Names an address, so the helper seeds data/config/update.json and has something to undo when
  // it refuses the archive.
  write_text(root / "defaults/update.json", R"({"releaseApiUrl":"https://example.test/api"})");
  write_text(runtime / "last-update.json", R"({"targetVersion":"0.6.9","appliedAt":"x","archivePath":"y"})");
  write_text(runtime / "apply-update-request.json", "{}");
  // The archive would replace the supervisor, but one of its entries leaves the target folder.
  pellora::testing::write_zip(dir / "release.zip",
                              {pellora::testing::ZipItem{.name = "pellora-supervisor", .data = supervisor("new")},
                               pellora::testing::ZipItem{.name = "../escaped.txt", .data = "out"}});
  const OverlayJob job{
      root, dir / "release.zip", root / "pellora-supervisor", runtime / "apply-update-request.json", runtime, "0.7.0",
      0};
  ASSERT_TRUE(write_overlay_job(runtime / kOverlayJobFileName, job));
  // The helper is expected in the same folder as the supervisor binary of the build.
  const fs::path helper = fs::path(PELLORA_SUPERVISOR_BIN).parent_path() / kOverlayProgramName;
  // The script only adds the --job argument. With exec the helper takes the shell's place, so the
  // exit code and the error output are its own.
  write_text(dir / "helper.sh",
             "#!/bin/sh\nexec '" + helper.string() + "' --job '" + (runtime / kOverlayJobFileName).string() + "'\n");
  ::chmod((dir / "helper.sh").c_str(), 0755);
  const auto before = installation(root);

  auto result = run_program(dir / "helper.sh", dir.path(), {});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.err.find("zip entry escapes target"), std::string::npos) << result.err;
  // The helper may return before the script it started has written its line, so wait for the
  // content.
  ASSERT_TRUE(eventually([&] { return !read_text(started).empty(); }));
  // Comparing the whole file also shows that just one supervisor was started, and that it was the
  // old one.
  EXPECT_EQ(read_text(started), "old " + root.string() + "\n");
  EXPECT_EQ(installation(root), before);  // update.json seeded before the refusal is gone again
  EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
  auto status = read_json(runtime / "update-status.json");
  EXPECT_EQ(status["phase"], "failed");
  EXPECT_EQ(status["currentVersion"], "0.6.9");
  EXPECT_EQ(status["targetVersion"], "0.7.0");
  // Both records have to give the same reason, as they describe one and the same failure.
  EXPECT_EQ(read_json(runtime / "apply-update.failed.json")["error"], status["error"]);
  EXPECT_FALSE(fs::exists(runtime / "apply-update-request.json"));
  EXPECT_TRUE(fs::exists(runtime / "apply-update-request.failed.json"));
}

namespace {

// An overlay cut short at the next start. The release replaces files (one of them a planted link),
// makes files in old and new folders, and gets update.json seeded.
class OverlayCrash : public Overlay {
 protected:
  static constexpr int kFiles = 8;  // pellora-supervisor, defaults/launcher.env, app/lib.so, app/link,
                                    // app/sub/deep/x, tools/run, new.txt, "odd names/ü 100%.txt"
  fs::path request = runtime / "apply-update-request.json";
  // This path and `request` are worked out from `runtime` when the fixture is made. A test that
  // moves the runtime folder has to set both again.
  fs::path backup = runtime / kOverlayBackupFolderName;

  void SetUp() override {
    // The base fixture has to come first: it makes the release and the installation that the lines
    // below extend before zipping.
    Overlay::SetUp();
    write_text(release / "app/lib.so", "new library");
    // A plain file in the release where the installation has a link, so putting back means making
    // the link again, not just restoring content.
    write_text(release / "app/link", "a file now");
    write_text(release / "app/sub/deep/x", "new x");
    write_text(release / "tools/run", "new run");
    write_text(release / "new.txt", "new");
    // A space, a letter outside ASCII and a percent sign in one path, so the name has to come
    // through the archive and the overlay's own records unharmed.
    write_text(release / "odd names/ü 100%.txt", "new");
    make_zip(release, dir / "release.zip");
    write_text(root / "app/lib.so", "old library");
    ::chmod((root / "app/lib.so").c_str(), 0750);
    fs::create_symlink("lib.so", root / "app/link");
    write_text(root / "odd names/ü 100%.txt", "old");
    write_text(root / "tools/other", "kept");
    write_text(root / "defaults/update.json", R"({"releaseApiUrl":"https://example.test/api"})");
    // Fixes the version reported after a put-back at 0.6.9.
    write_text(runtime / "last-update.json", R"({"targetVersion":"0.6.9","appliedAt":"x","archivePath":"y"})");
  }

  // Hooks that kill the overlay before its `n`-th file; with `half_written`, once the temporary copy
  // of that file has been begun.
  OverlayHooks killed_at(int n, bool half_written, OverlayLinkAt link = {}) {
    // A std::function may be copied, and copies of a plain counter would each count for
    // themselves. The shared pointer gives them one count, and it keeps that count alive after
    // this method returns.
    auto seen = std::make_shared<int>(0);
    return {.before_file = [this, seen, n, half_written](const fs::path& relative) -> pellora::common::Status {
              // With `n` at 3 the first two files go through and the process dies before the third
              // is touched.
              if (++*seen < n) return {};
              // Uses the same suffix as the overlay's own temporary files, so recovery has to find
              // and remove this one as well.
              if (half_written) write_text(root / (relative.string() + ".overlay-tmp"), "half of it");
              // Nothing is returned after this call, so it must not come back.
              kill_self();
            },
            .link = std::move(link)};
  }

  // The state after any overlay that was undone at the next start: files, links and modes as in
  // `before`, no seeded config, no backup, and both records naming the interruption.
  void expect_put_back(const std::map<std::string, std::string>& before) {
    // The temporary copies of a half-written file lie in the installation, so the comparison also
    // shows that they are gone.
    EXPECT_EQ(installation(root), before);
    EXPECT_FALSE(fs::exists(root / "data/config"));
    EXPECT_FALSE(fs::exists(backup));
    auto status = read_json(runtime / "update-status.json");
    EXPECT_EQ(status["phase"], "failed");
    EXPECT_EQ(status["error"], kOverlayInterruptedError);
    EXPECT_EQ(status["currentVersion"], "0.6.9");
    EXPECT_EQ(status["targetVersion"], "0.7.0");
    EXPECT_EQ(read_json(runtime / "apply-update.failed.json")["error"], kOverlayInterruptedError);
  }
};

}  // namespace

TEST_F(OverlayCrash, PutBackAtTheNextStartWhereverItWasCut) {
  const auto before = installation(root);
  for (bool half_written : {false, true}) {
    // Two ways of dying at eight files make 16 cuts, all on the same installation. A put-back that
    // missed anything would spoil the rounds after it.
    for (int n = 1; n <= kFiles; ++n) {
      SCOPED_TRACE(fmt::format("killed at file {}{}", n, half_written ? ", half written" : ""));
      write_text(request, "{}");
      // The round before moved the request here. Without removing it, the check below could pass
      // on the old file.
      fs::remove(runtime / "apply-update-request.failed.json");
      ASSERT_TRUE(overlay_killed(job, killed_at(n, half_written)));
      ASSERT_NE(installation(root), before);  // update.json is seeded before the first file
      ASSERT_TRUE(fs::exists(backup));

      auto recovered = recover_unfinished_overlay(root, runtime, request);
      ASSERT_TRUE(recovered) << recovered.error().text;
      EXPECT_EQ(*recovered, OverlayRecovery::PutBack);
      expect_put_back(before);
      // Moved aside, so that the supervisor does not run the same overlay again at once.
      EXPECT_FALSE(fs::exists(request));
      EXPECT_TRUE(fs::exists(runtime / "apply-update-request.failed.json"));
      // Recovery has to be harmless when repeated: with the backup gone there is nothing left to
      // do, and it says so.
      auto again = recover_unfinished_overlay(root, runtime, request);
      ASSERT_TRUE(again);
      EXPECT_EQ(*again, OverlayRecovery::None);
    }
  }
}

TEST_F(OverlayCrash, CompletedAtTheNextStartWhenEveryFileWasInPlace) {
  // Every file has been copied by now, but the overlay dies before it writes its records, which
  // the missing status file on the next line confirms.
  ASSERT_TRUE(overlay_killed(job, killed_after_copy()));
  EXPECT_FALSE(fs::exists(runtime / "update-status.json"));
  auto recovered = recover_unfinished_overlay(root, runtime, request);
  ASSERT_TRUE(recovered) << recovered.error().text;
  // With all files in place recovery goes forward instead of back: it writes the records of a
  // successful update and drops the backup.
  EXPECT_EQ(*recovered, OverlayRecovery::CarriedThrough);
  EXPECT_EQ(read_text(root / "pellora-supervisor"), "new binary");
  EXPECT_EQ(read_text(root / "app/lib.so"), "new library");
  EXPECT_FALSE(fs::is_symlink(root / "app/link"));
  EXPECT_EQ(read_text(root / "app/sub/deep/x"), "new x");
  EXPECT_EQ(read_text(root / "odd names/ü 100%.txt"), "new");
  EXPECT_EQ(read_text(root / "data/config/update.json"), R"({"releaseApiUrl":"https://example.test/api"})");
  // The fixture had 0.6.9 in this file, so recovery must have rewritten it. The current version in
  // the status then follows from it.
  EXPECT_EQ(read_json(runtime / "last-update.json")["targetVersion"], "0.7.0");
  auto status = read_json(runtime / "update-status.json");
  EXPECT_EQ(status["phase"], "idle");
  EXPECT_EQ(status["currentVersion"], "0.7.0");
  EXPECT_FALSE(fs::exists(request));
  // A completed update removes its request; only a failed one is kept under this name.
  EXPECT_FALSE(fs::exists(runtime / "apply-update-request.failed.json"));
  EXPECT_FALSE(fs::exists(backup));
}

TEST_F(OverlayCrash, ANewOverlayPutsBackTheUnfinishedOneBeforeItsOwnStart) {
  const auto before = installation(root);
  // Dies before the fifth file, so four files are already new when the next overlay begins.
  ASSERT_TRUE(overlay_killed(job, killed_at(5, false)));
  // The next overlay fails at its first file, once it has kept that file: the crashed run's backups
  // must still be there to put the installation back.
  OverlayFileStep full_disk = [](const fs::path& relative) -> pellora::common::Status {
    return std::unexpected(pellora::common::Error::io(relative.string() + ": No space left on device"));
  };
  auto s = run_overlay(job, launcher, std::chrono::milliseconds(0), {.before_file = full_disk});
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().text.find("No space left on device"), std::string::npos) << s.error().text;
  // `before` is the state ahead of the crashed run. An overlay that took the half-updated tree as
  // its starting point would put back four new files as if they were the old ones.
  EXPECT_EQ(installation(root), before);
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_EQ(launched_content, std::vector<std::string>{"old binary"});
}

TEST_F(OverlayCrash, ARunningOverlayIsLeftAlone) {
  // Keeps an overlay of the same job under way until release() is called, so recovery meets one
  // that is alive and not one that died.
  HeldOverlay running(job);
  ASSERT_TRUE(running.held());
  auto recovered = recover_unfinished_overlay(root, runtime, request);
  ASSERT_FALSE(recovered);
  EXPECT_NE(recovered.error().text.find("an update is being applied right now"), std::string::npos)
      << recovered.error().text;
  // A backup alone is no proof of a crash. Undoing it here would pull files out from under the
  // running overlay, so backup, request and status all have to stay as they are.
  EXPECT_TRUE(fs::exists(backup));
  EXPECT_TRUE(fs::exists(request));
  EXPECT_FALSE(fs::exists(runtime / "update-status.json"));

  // Once let go, the overlay has to finish as if nobody had interfered.
  EXPECT_EQ(running.release(), 0);
  EXPECT_EQ(read_text(root / "app/lib.so"), "new library");
  EXPECT_EQ(read_json(runtime / "update-status.json")["phase"], "idle");
  EXPECT_FALSE(fs::exists(backup));
}

TEST_F(OverlayCrash, ALineCutShortAtTheJournalsEndRecordsNothing) {
  const auto before = installation(root);
  ASSERT_TRUE(overlay_killed(job, killed_at(3, false)));
  // Were it read, the installation's own folder "tools" would be removed as one the overlay made.
  {
    std::ofstream journal(backup / "journal", std::ios::app | std::ios::binary);
    // There is no newline at the end, which is what marks the line as cut short. Complete lines
    // before it still count, so the put-back goes ahead with those.
    journal << "folder tools";
  }
  auto recovered = recover_unfinished_overlay(root, runtime, request);
  ASSERT_TRUE(recovered) << recovered.error().text;
  EXPECT_EQ(*recovered, OverlayRecovery::PutBack);
  expect_put_back(before);

  // A journal that does not say what it is belongs to no overlay that can be put back: nothing is
  // touched, and its backups stay.
  write_text(request, "{}");
  ASSERT_TRUE(overlay_killed(job, killed_at(3, false)));
  // The half-updated state, with two files replaced. This, and not `before`, is what has to stay,
  // since without a readable journal nothing can be undone.
  const auto cut = installation(root);
  write_text(backup / "journal", "something else\n");
  auto damaged = recover_unfinished_overlay(root, runtime, request);
  ASSERT_FALSE(damaged);
  EXPECT_NE(damaged.error().text.find("cannot be read"), std::string::npos) << damaged.error().text;
  EXPECT_EQ(installation(root), cut);
  EXPECT_TRUE(fs::exists(backup));
  // Nor does a new overlay start on it.
  auto s = run();
  // Starting anyway would mean giving up the only copies of the old files, so the new overlay has
  // to refuse.
  ASSERT_FALSE(s);
  EXPECT_EQ(installation(root), cut);
  EXPECT_TRUE(fs::exists(backup / "journal"));
  // Unlike after other failures, no supervisor is started here, because the installation is a mix
  // of old and new files.
  EXPECT_TRUE(launched.empty());
}

TEST_F(OverlayCrash, KeepsCopiesWhereNoLinkCanBeMade) {
  const auto before = installation(root);
  // Three reasons why a hard link can fail: another file system, links not permitted or not
  // supported, and too many links to one file. In each of them the backup has to fall back to a
  // copy.
  for (int err : {EXDEV, EPERM, EMLINK}) {
    SCOPED_TRACE(strerrorname_np(err));
    // Has the parameters of linkat and fails the same way, with -1 and the reason in errno. `err`
    // is captured by value, so the hook does not depend on the loop variable.
    OverlayLinkAt no_link = [err](int, const char*, int, const char*, int) {
      errno = err;
      return -1;
    };
    // A failure at the last file puts every file back from the copies.
    write_text(request, "{}");
    int seen = 0;
    OverlayFileStep full_disk = [&](const fs::path& relative) -> pellora::common::Status {
      // Seven files pass and the eighth fails, so nearly the whole update has to be undone.
      if (++seen < kFiles) return {};
      return std::unexpected(pellora::common::Error::io(relative.string() + ": No space left on device"));
    };
    auto s = run_overlay(job, launcher, std::chrono::milliseconds(0), {.before_file = full_disk, .link = no_link});
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().text.find("No space left on device"), std::string::npos) << s.error().text;
    // The snapshot holds modes and link targets, so the copies have to keep the 750 of app/lib.so
    // and the link app/link, not only the content.
    EXPECT_EQ(installation(root), before);
    EXPECT_FALSE(fs::exists(backup));

    // So does the next start after a crash.
    write_text(request, "{}");
    // Five files are replaced and the sixth is half written. The killed overlay gets the failing
    // link as well, so recovery finds copies in the backup.
    ASSERT_TRUE(overlay_killed(job, killed_at(6, true, no_link)));
    auto recovered = recover_unfinished_overlay(root, runtime, request);
    ASSERT_TRUE(recovered) << recovered.error().text;
    expect_put_back(before);
  }
  write_text(request, "{}");
  OverlayLinkAt cross_device = [](int, const char*, int, const char*, int) {
    errno = EXDEV;
    return -1;
  };
  // The fallback must also leave a normal update working, with no copies left over at the end.
  auto s = run_overlay(job, launcher, std::chrono::milliseconds(0), {.link = cross_device});
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(read_text(root / "app/lib.so"), "new library");
  EXPECT_FALSE(fs::exists(backup));
}

namespace {

// A scratch folder on the shared-memory file system (removed at the end); none when there is no such
// file system apart from the one of `other`.
class ShmDir {
 public:
  explicit ShmDir(const fs::path& other) {
    struct stat shm {
    }, there{};
    // Equal st_dev values mean one file system, where hard links would work and the test would
    // show nothing new. path_ then stays empty, which tells the caller to skip.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(other.c_str(), &there) != 0 || shm.st_dev == there.st_dev) return;
    // The process id keeps test programs that run at the same time apart. A folder left by an
    // earlier process with the same id is cleared on the next line.
    path_ = fs::path("/dev/shm") / ("pellora-" + std::to_string(::getpid()) + "-overlay");
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ShmDir() {
    // The overload with an error code reports failure without throwing, and an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  // A copy would delete the folder in its own destructor while the other object still uses it.
  ShmDir(const ShmDir&) = delete;
  ShmDir& operator=(const ShmDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

TEST_F(OverlayCrash, RuntimeFolderOnAnotherFileSystem) {
  ShmDir shm(root);
  // GTEST_SKIP returns from the test body, so nothing below runs without a second file system.
  if (shm.path().empty()) GTEST_SKIP() << "/dev/shm is missing or on the scratch folder's file system";
  const fs::path other_runtime = shm.path() / "runtime";
  fs::create_directories(other_runtime);
  // The installed version 0.6.9 is read from the runtime folder, so the record has to move along
  // for the checks after the put-back to hold.
  fs::copy(runtime / "last-update.json", other_runtime / "last-update.json");
  // The fixture's helpers and the job each keep their own paths, so all five have to be switched
  // together. Otherwise overlay and checks would look at different folders.
  runtime = other_runtime;
  request = runtime / "apply-update-request.json";
  backup = runtime / kOverlayBackupFolderName;
  job.runtime_dir = runtime;
  job.request_path = request;
  const auto before = installation(root);

  // Cut short, and put back at the next start from copies on the other file system.
  write_text(request, "{}");
  // No link hook is given: backups from `root` into this folder cross a real file system border,
  // so the system's own refusal leads to the copies.
  ASSERT_TRUE(overlay_killed(job, killed_at(6, true)));
  auto recovered = recover_unfinished_overlay(root, runtime, request);
  ASSERT_TRUE(recovered) << recovered.error().text;
  EXPECT_EQ(*recovered, OverlayRecovery::PutBack);
  expect_put_back(before);

  write_text(request, "{}");
  auto s = run();
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(read_text(root / "pellora-supervisor"), "new binary");
  EXPECT_EQ(read_text(root / "app/lib.so"), "new library");
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_EQ(read_json(runtime / "update-status.json")["phase"], "idle");
}
