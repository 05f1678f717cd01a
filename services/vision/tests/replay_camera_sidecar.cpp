// vessa_vision with a camera that replays the pictures of the folder named by
// PELLORA_TEST_CAMERA_FRAMES, in name order and over again, in place of the mock camera's black
// frames: faces to enrol and identify for end-to-end tests through the core to the page. Everything
// else (the mock face embedder among it) is the sidecar as shipped. Built with the tests only.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "program.h"
#include "replay_camera.h"

int main() {
  const char* folder = std::getenv("PELLORA_TEST_CAMERA_FRAMES");
  if (folder == nullptr || *folder == '\0') {
    std::fputs("PELLORA_TEST_CAMERA_FRAMES is not set: it names the folder of pictures to replay\n", stderr);
    return 1;
  }
  auto frames = pellora::vision::read_replay_frames(folder);
  if (!frames) {
    std::fprintf(stderr, "%s\n", frames.error().text.c_str());
    return 1;
  }
  pellora::vision::VisionDeps deps;
  deps.make_camera = [pictures = std::move(*frames)](const pellora::vision::Settings&) {
    return std::make_unique<pellora::vision::ReplayCameraProvider>(pictures);
  };
  return pellora::vision::vision_program(deps);
}
