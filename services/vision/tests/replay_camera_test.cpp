// The replaying camera of the end-to-end tests: its folder reading, its loop, and that the committed
// replay pictures are what an enrollment and the identification after it need.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <map>

#include <opencv2/imgcodecs.hpp>

#include "face_detection.h"
#include "face_embedding.h"
#include "face_fixtures.h"
#include "face_matching.h"
#include "replay_camera.h"
#include "vision_test_support.h"

namespace pellora::vision::testing {
namespace {
namespace fs = std::filesystem;

// A folder for one test, removed with its contents when the object goes out of scope, which also
// happens after a failed ASSERT, since that returns from the test.
struct TempDir {
  // The process id keeps test processes that run at the same time apart, and the object's address
  // does so for two folders alive in one process.
  fs::path path = fs::temp_directory_path() / ("pellora-replay-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  TempDir() { fs::create_directories(path); }
  ~TempDir() {
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would terminate the program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Different greys let a test tell from one pixel which picture it got. PNG and BMP store the value
// without loss, so it can be compared exactly.
Frame solid(int grey) { return Frame(24, 32, CV_8UC3, cv::Scalar(grey, grey, grey)); }

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ReplayCamera, ReadsPicturesInNameOrderAndReplaysThemInALoop) {
  TempDir dir;
  // The pictures are written as b, a, c, so the order of creation would give 20, 10, 30; the
  // upper-case extension checks that case is ignored.
  ASSERT_TRUE(cv::imwrite((dir.path / "b.PNG").string(), solid(20)));
  ASSERT_TRUE(cv::imwrite((dir.path / "a.png").string(), solid(10)));
  ASSERT_TRUE(cv::imwrite((dir.path / "c.bmp").string(), solid(30)));
  write_text(dir.path / "notes.txt", "not a picture");
  fs::create_directories(dir.path / "d.png");  // a folder, whatever its name

  auto frames = read_replay_frames(dir.path);
  ASSERT_TRUE(frames) << frames.error().text;
  ReplayCameraProvider cam(std::move(*frames));
  auto devices = cam.list_devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].id, "replay-camera-01");
  EXPECT_EQ(devices[0].label, "Pellora Replay Camera");

  EXPECT_FALSE(cam.read_frame()) << "no frame before the camera is opened";
  EXPECT_FALSE(cam.health().camera_connected);
  ASSERT_TRUE(cam.open_device(std::nullopt));
  EXPECT_EQ(cam.health().provider, "replay");
  EXPECT_EQ(cam.health().camera_id, std::optional<std::string>("replay-camera-01"));

  std::vector<int> seen;
  // Seven reads of three pictures pass the end of the vector twice, so the wrap is checked on both
  // rounds.
  for (int i = 0; i < 7; ++i) {
    auto frame = cam.read_frame();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->type(), CV_8UC3);
    seen.push_back((*frame).at<cv::Vec3b>(0, 0)[0]);
  }
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 10, 20, 30, 10}));

  cam.close_device();
  EXPECT_FALSE(cam.read_frame());
  EXPECT_FALSE(cam.health().camera_connected);
  // The seven reads left the index at 7 % 3 = 1, the second picture. The refused read did not move
  // it and opening does not reset it, hence the 20 below. The given id is taken over without a
  // check against the listed devices.
  ASSERT_TRUE(cam.open_device(std::string("front")));
  EXPECT_EQ(cam.health().camera_id, std::optional<std::string>("front"));
  EXPECT_EQ(cam.read_frame()->at<cv::Vec3b>(0, 0)[0], 20) << "reopening goes on where the loop stood";
}

TEST(ReplayCamera, FoldersWithoutUsablePicturesFailNamingTheCause) {
  TempDir dir;
  fs::create_directories(dir.path / "empty");
  write_text(dir.path / "empty" / "readme.txt", "no pictures here");
  fs::create_directories(dir.path / "broken");
  ASSERT_TRUE(cv::imwrite((dir.path / "broken" / "a.png").string(), solid(10)));
  // The good a.png is read first, so this case also shows that one bad file fails the whole folder
  // instead of being left out.
  write_text(dir.path / "broken" / "b.png", "not really a png");

  const std::map<std::string, std::pair<fs::path, std::string>> cases{
      {"missing folder", {dir.path / "missing", "cannot list the replay folder"}},
      {"no pictures", {dir.path / "empty", "no pictures in the replay folder"}},
      {"unreadable picture",
       {dir.path / "broken", "not a readable picture: " + (dir.path / "broken" / "b.png").string()}},
  };
  for (const auto& [name, c] : cases) {
    auto frames = read_replay_frames(c.first);
    ASSERT_FALSE(frames) << name;
    // Only a part of the message is looked for, because the rest holds a temporary path or the
    // system's own error text.
    EXPECT_NE(frames.error().text.find(c.second), std::string::npos) << name << ": " << frames.error().text;
  }

  ReplayCameraProvider none({});
  EXPECT_FALSE(none.open_device(std::nullopt)) << "a camera without frames cannot be opened";
  // The failed open left the camera closed, and read_frame checks that before it touches the empty
  // vector.
  EXPECT_FALSE(none.read_frame());
}

// The committed replay folder as the end-to-end test's sidecar sees it: three pictures of one person,
// each followed by one of nobody (so that every enrollment also sees rejected frames, wherever the
// loop stands when it starts); every face passes the quality gate of the default settings, and the
// template made from the three samples identifies the person in each of them.
TEST(ReplayCamera, CommittedReplayFolderEnrolsAndIdentifiesOnePerson) {
  CleanVisionEnv env;
  auto settings = load_settings();
  ASSERT_TRUE(settings) << settings.error().text;
  auto frames = read_replay_frames(fixture("replay-face-a"));
  ASSERT_TRUE(frames) << frames.error().text;
  ASSERT_EQ(frames->size(), 6u);

  auto detector = make_face_detector(*settings);
  ASSERT_TRUE(detector) << detector.error().text;
  MockFaceEmbedder embedder(INSIGHTFACE_MODEL_VERSION);
  FaceEmbeddingPipeline pipeline(**detector, embedder);
  std::vector<std::vector<float>> samples;
  for (std::size_t i = 0; i < frames->size(); ++i) {
    auto result = pipeline.process((*frames)[i]);
    ASSERT_TRUE(result) << result.error().text;
    if (i % 2 == 1) {
      EXPECT_EQ(result->detected_count, 0u) << "picture " << i << " shows nobody";
      continue;
    }
    // These are ASSERTs so that a missed face stops the test: the mean below needs samples[0] to
    // exist and expects one sample from each picture of the person.
    ASSERT_EQ(result->detected_count, 1u) << "picture " << i;
    ASSERT_EQ(result->accepted_count, 1u) << "picture " << i;
    samples.push_back(result->embeddings.at(0).vector);
  }

  // The core's template: the mean of the samples, at unit length.
  std::vector<float> mean(samples[0].size(), 0.0f);
  for (const auto& s : samples)
    for (std::size_t k = 0; k < s.size(); ++k) mean[k] += s[k] / static_cast<float>(samples.size());
  // Averaging shortens vectors that point different ways: (1, 0) and (0, 1) give (0.5, 0.5), of
  // length about 0.71, so the mean has to be scaled back to 1.
  auto unit = unit_length(mean);
  ASSERT_TRUE(unit);
  std::vector<FaceIdentityTemplate> templates{{"face_user-mia", {*unit, INSIGHTFACE_MODEL_VERSION}, std::nullopt}};
  FaceMatcher matcher(templates, settings->face_match_threshold, settings->face_ambiguity_margin);
  // Steps of two visit pictures 0, 2 and 4, the ones with the person in them.
  for (std::size_t i = 0; i < frames->size(); i += 2) {
    auto result = pipeline.process((*frames)[i]);
    ASSERT_TRUE(result && result->embeddings.size() == 1u);
    auto match = matcher.match(result->embeddings[0]);
    ASSERT_EQ(match.status, MatchStatus::Match) << "picture " << i << " is not identified";
    EXPECT_EQ(match.candidate->face_identity_id, "face_user-mia");
  }
}

}  // namespace
}  // namespace pellora::vision::testing
