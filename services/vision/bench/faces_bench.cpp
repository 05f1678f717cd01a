// Face and motion benchmarks of the vision sidecar, each checked against its target:
//  - motion step on a 640 x 480 frame, one core;
//  - detection, quality gate, alignment and embedding of one face in a 640 x 480 frame, one core,
//    with an ArcFace-shaped model of ResNet-50 size made here, and with the mock embedder;
//  - matching one embedding against 10,000 templates of 512 values;
//  - a camera frame with a known face until "person.identified" reaches a page on the stand-in
//    core's /ws (measured and recorded; the sidecar's cycle pause is not counted).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "face_detection.h"
#include "face_embedding.h"
#include "face_fixtures.h"
#include "face_matching.h"
#include "log.h"
#include "motion.h"
#include "page_socket.h"
#include "support/bench_main.h"
#include "vision_run.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace pellora::vision;

namespace {

// The folder is made on the first call, and its process id keeps two benchmark runs apart. Later
// calls return the same path without creating it again, so nothing may use it after run_benches
// has removed it.
fs::path scratch() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("pellora-vision-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Calls `work` once more than `runs`, since the first call is not timed and takes one-time costs
// such as first allocations out of the mean. `runs` must be above zero because the total is
// divided by it.
template <typename F>
double mean_ms(int runs, F&& work) {
  work();  // warm up
  auto start = Clock::now();
  for (int i = 0; i < runs; ++i) work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / runs;
}

bool report(const char* what, double value, double target, const char* unit = "ms") {
  // Hitting the target exactly still passes. The value is printed with two decimals but the target
  // with none, so targets should be whole numbers.
  bool ok = value <= target;
  std::printf("%s: %.2f %s (target <= %.0f %s): %s\n", what, value, unit, target, unit, ok ? "PASS" : "FAIL");
  return ok;
}

bool bench_motion() {
  // Rows come before columns, so 640x480 is written 480, 640. The clone gives b its own pixels; a
  // plain copy would share them, and the noise would fill both frames.
  Frame a(480, 640, CV_8UC3, cv::Scalar(90, 100, 110)), b = a.clone();
  cv::randu(b, cv::Scalar::all(0), cv::Scalar::all(255));
  MotionDetector detector(0.04, 0.015);
  int i = 0;
  // Alternates between the flat frame and the noise, so consecutive steps see a changed picture.
  double ms = mean_ms(500, [&] { detector.process(++i % 2 ? a : b, false); });
  return report("motion step at 640x480, one core", ms, 2);
}

bool bench_face(const char* what, FaceEmbedder& embedder, double target) {
  auto detector = HaarFaceDetector::create(find_haar_cascade());
  if (!detector) {
    std::printf("%s: %s: FAIL\n", what, detector.error().text.c_str());
    return false;
  }
  FaceEmbeddingPipeline pipeline(**detector, embedder);
  Frame frame = testing::face_frame("face-a.png");
  std::size_t embedded = 0;
  // A frame that fails early would take little time and look like a good result. The number of
  // embeddings is therefore kept from each run, and the last one must be exactly one before the
  // time is reported.
  double ms = mean_ms(10, [&] {
    auto r = pipeline.process(frame);
    embedded = r ? r->embeddings.size() : 0;
  });
  if (embedded != 1) {
    std::printf("%s: the face was not embedded: FAIL\n", what);
    return false;
  }
  return report(what, ms, target);
}

bool bench_faces() {
  MockFaceEmbedder mock("insightface-buffalo_m-v1");
  bool ok = bench_face("detect + gate + align + mock embed at 640x480, one core", mock, 15);
  // The file sits in a folder named after the model because create() below is given the parent
  // folder and that name separately.
  fs::path model = scratch() / "models" / "buffalo_m" / "w600k_r50.onnx";
  std::printf("making an ArcFace-shaped ResNet-50 model (random weights)...\n");
  if (!testing::make_model("resnet50", model)) {
    std::printf("face model could not be made (python3-onnx): FAIL\n");
    return false;
  }
  auto onnx = InsightFaceOnnxEmbedder::create(scratch() / "models", "buffalo_m");
  if (!onnx) {
    std::printf("face model: %s: FAIL\n", onnx.error().text.c_str());
    return false;
  }
  // The call stands before `&& ok`, so it runs even when the mock benchmark missed its target.
  ok = bench_face("detect + gate + align + ResNet-50 embed at 640x480, one core", **onnx, 120) && ok;
  fs::remove(model);
  return ok;
}

bool bench_matching() {
  // A fixed seed gives the same sequence of random numbers on each run of the same build, which
  // keeps the timings comparable.
  std::mt19937 rng(5);
  std::normal_distribution<float> n;
  auto vector = [&] {
    std::vector<float> v(512);
    for (auto& x : v) x = n(rng);
    return *unit_length(v);
  };
  std::vector<FaceIdentityTemplate> templates;
  templates.reserve(10000);
  for (int i = 0; i < 10000; ++i) templates.push_back({"fi-" + std::to_string(i), {vector(), "m"}, 0.92, true});
  FaceMatcher matcher(templates);
  // An exact copy of template 4321, so Match is the expected answer; with another status the time
  // would not describe a working search.
  FaceEmbedding probe{templates[4321].embedding.vector, "m"};
  MatchStatus status{};
  double ms = mean_ms(50, [&] { status = matcher.match(probe).status; });
  if (status != MatchStatus::Match) {
    std::printf("matching: the known template was not found: FAIL\n");
    return false;
  }
  return report("matching one embedding against 10,000 templates of 512", ms, 2);
}

// --- end to end through the stand-in core -----------------------------------------------------------

// Serves what the benchmark asks for: the face while enrolling, an empty picture while waiting, then
// the face again, noting when it was first read.
class PhasedCamera final : public CameraProvider {
 public:
  enum Phase { Enroll, Wait, Go };
  std::atomic<int> phase{Enroll};
  std::atomic<bool> face_read{false};
  // Not atomic itself: read_frame writes it before setting face_read, and the benchmark reads it
  // after seeing face_read true. Swapping those two writes could expose an unset time.
  Clock::time_point face_read_at;

  PhasedCamera() : face_(testing::face_frame("face-a.png")), empty_(480, 640, CV_8UC3, cv::Scalar(128, 128, 128)) {}
  std::vector<CameraDevice> list_devices() override { return {{kMockCameraId, kMockCameraLabel}}; }
  Status open_device(const std::optional<std::string>&) override { return {}; }
  std::optional<Frame> read_frame() override {
    int p = phase;
    // Notes the first face frame after the switch to Go; later frames leave the start time alone.
    if (p == Go && !face_read) {
      face_read_at = Clock::now();
      face_read = true;
    }
    return p == Wait ? empty_ : face_;
  }
  void close_device() override {}
  ProviderHealth health() const override { return {true, "mock", std::string(kMockCameraId)}; }

 private:
  Frame face_, empty_;
};

// Sends the request through a node child process. The body is passed as an argument, so its JSON
// quotes do not clash with those of the script. Node exits with 0 for a successful HTTP status and
// 1 for another status or a failed connection, which becomes the return value.
bool post(unsigned short port, const std::string& path, const std::string& body, const std::string& secret) {
  std::string command =
      "node -e \"fetch('http://127.0.0.1:" + std::to_string(port) + path +
      "',{method:'POST',headers:{authorization:'Bearer " + secret +
      "','content-type':'application/json'},body:process.argv[1]}).then(r=>process.exit(r.ok?0:1),()=>process.exit(1))\" '" +
      body + "'";
  return std::system(command.c_str()) == 0;
}

bool bench_end_to_end() {
  fs::path standin = fs::path(PELLORA_SOURCE_DIR) / "tools" / "core-standin" / "dist" / "main.js";
  if (!fs::exists(standin)) {
    std::printf("end to end: the stand-in core is not built (scripts/build-frontend): FAIL\n");
    return false;
  }
  const std::string secret = "bench-e2e-secret";
  fs::path ready = scratch() / "core.ready.json";
  pid_t core = ::fork();
  if (core == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("PELLORA_VISION_SECRET", secret.c_str(), 1);
    ::setenv("PELLORA_PORT_MODE", "ephemeral", 1);
    ::setenv("PELLORA_CORE_READY_FILE", ready.c_str(), 1);
    ::execlp("node", "node", standin.c_str(), static_cast<char*>(nullptr));
    // Reached when execlp fails. _exit ends the child without running the exit handlers or
    // flushing the output buffers it inherited from the benchmark.
    _exit(127);
  }
  auto stop_core = [&] {
    ::kill(core, SIGTERM);
    ::waitpid(core, nullptr, 0);
  };
  // Waits up to 200 * 50 ms = 10 seconds for the ready file, which also carries the port, as the
  // core is told to pick an ephemeral one.
  for (int i = 0; i < 200 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!fs::exists(ready)) {
    stop_core();
    std::printf("end to end: the stand-in core did not start: FAIL\n");
    return false;
  }
  std::ifstream in(ready);
  auto port = nlohmann::json::parse(in)["port"].get<unsigned short>();

  // The sidecar in this process, with the phased camera and five cycles a second.
  ::setenv("PELLORA_VISION_MOTION_FPS", "5", 1);
  ::setenv("PELLORA_VISION_GESTURE_ENABLED", "0", 1);
  // Comes after the two setenv calls so that they can take effect. The address is filled in
  // afterwards because it depends on the port from the ready file.
  auto settings = load_settings();
  settings->core_url = "ws://127.0.0.1:" + std::to_string(port) + "/ws/vision";
  settings->service_secret = secret;
  PhasedCamera* camera = nullptr;
  VisionDeps deps;
  // The sidecar gets ownership of the camera; the raw pointer is kept so that this function can
  // switch the phases and read the time stamp.
  deps.make_camera = [&camera](const Settings&) {
    auto c = std::make_unique<PhasedCamera>();
    camera = c.get();
    return c;
  };
  ScopedLineSink quiet([](std::string_view) {});
  asio::io_context loop(1);
  // Commands are parsed beside the loop, as in the program; this thread ends before the loop goes.
  asio::thread_pool parse_thread(1);
  deps.parse_executor = parse_thread.get_executor();
  SteadyLoopClock clock;
  // Spawned before the thread starts, since run() on a loop without work returns at once.
  asio::co_spawn(loop, run_with_reconnect([&] { return run_once(*settings, deps); }, clock),
                 [](const std::exception_ptr&) {});
  std::thread sidecar([&] { loop.run(); });

  bool ok = false;
  try {
    // Connected before enrollment so that no event of the measured part can be missed.
    bench::PageSocket page(port);
    for (int i = 0; i < 100 && !camera; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!camera || !post(port, "/__standin/vision/enroll", R"({"userId":"user-mia"})", secret))
      throw std::runtime_error("enrollment could not start");
    // Enrollment takes three good cycles; the stand-in then sends templates and IDENTIFICATION.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // A second of empty frames takes the face out of view, so the switch to Go brings it back as a
    // fresh appearance.
    camera->phase = PhasedCamera::Wait;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    camera->phase = PhasedCamera::Go;
    // The first person.identified that arrives after the face was read (earlier ones came from the
    // face that enrollment left in view).
    std::optional<Clock::time_point> arrived;
    for (int i = 0; i < 200 && !arrived; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!camera->face_read) continue;
      for (const auto& [at, text] : page.messages()) {
        // With exceptions turned off, text that is not JSON yields a discarded value, which
        // is_object() then filters out.
        auto event = nlohmann::json::parse(text, nullptr, false);
        if (at >= camera->face_read_at && event.is_object() && event.value("name", "") == "person.identified") {
          arrived = at;
          break;
        }
      }
    }
    if (!arrived) throw std::runtime_error("no person.identified reached the page");
    // Uses the arrival time stored with the message, so the 50 ms polling above does not add to
    // the result.
    double ms = std::chrono::duration<double, std::milli>(*arrived - camera->face_read_at).count();
    ok = report("known face in a camera frame -> person.identified on the page's /ws", ms, 500);
  } catch (const std::exception& e) {
    std::printf("end to end: %s: FAIL\n", e.what());
  }
  // Reached after a failure too, since the catch above keeps exceptions inside. The sidecar thread
  // uses the settings, dependencies and clock of this function and must be joined before they go
  // away; the core is stopped last.
  loop.stop();
  sidecar.join();
  parse_thread.stop();
  parse_thread.join();
  stop_core();
  return ok;
}

int run_benches() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Keeps OpenCV to one thread, as the targets are stated for one core.
  cv::setNumThreads(1);
  bool ok = bench_motion();
  // Each benchmark is called before `ok` is looked at, so one failure does not hide the results of
  // the rest.
  ok = bench_faces() && ok;
  ok = bench_matching() && ok;
  ok = bench_end_to_end() && ok;
  fs::remove_all(scratch());
  return ok ? 0 : 1;
}

}  // namespace

int main() { return pellora::testing::bench_main("vision_faces_bench", run_benches); }
