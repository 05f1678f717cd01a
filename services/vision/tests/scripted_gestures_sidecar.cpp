// vessa_vision with a scripted gesture recognizer in place of the hand-landmark runtime: every frame
// shows one right hand making the gesture named by PELLORA_TEST_GESTURE (recognizer category name,
// default "ILoveYou"). For end-to-end tests through the core to the page; built with the tests only.
#include <cstdlib>
#include <string>

#include "gestures.h"
#include "program.h"

namespace {

class ScriptedGesture final : public pellora::vision::GestureRecognizer {
 public:
  explicit ScriptedGesture(std::string category) : category_(std::move(category)) {}
  pellora::common::Result<pellora::vision::RecognizerResult> recognize(const cv::Mat&) override {
    pellora::vision::RecognizedHand hand;
    hand.gestures.push_back({category_, 0.95});
    hand.handedness.push_back({"Right", 0.99});
    return pellora::vision::RecognizerResult{{hand}};
  }

 private:
  std::string category_;
};

}  // namespace

int main() {
  const char* gesture = std::getenv("PELLORA_TEST_GESTURE");
  std::string category = gesture ? gesture : "ILoveYou";
  pellora::vision::VisionDeps deps;
  deps.make_gesture_recognizer =
      [category](const std::filesystem::path&,
                 double) -> pellora::common::Result<std::unique_ptr<pellora::vision::GestureRecognizer>> {
    return std::make_unique<ScriptedGesture>(category);
  };
  return pellora::vision::vision_program(deps);
}
