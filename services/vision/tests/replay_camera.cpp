/*
 * Loads the pictures of a folder into memory once and then serves them as camera frames in an
 * endless loop. read_replay_frames does all the disk work and reports its failures, so the
 * provider has only to step an index through the loaded vector. A successful open_device must come
 * before read_frame. Closing leaves the index where it is, so a reopened camera continues the
 * loop.
 */
#include "replay_camera.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include <fmt/format.h>
#include <opencv2/imgcodecs.hpp>

namespace pellora::vision {
namespace fs = std::filesystem;
using common::Error;
using common::fail;

namespace {

bool is_picture(const fs::path& path) {
  std::string ext = path.extension().string();
  // Lowercasing first lets b.PNG match .png; the unsigned char parameter keeps tolower defined for
  // bytes above 127.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  constexpr std::array<std::string_view, 5> kinds{".png", ".jpg", ".jpeg", ".bmp", ".ppm"};
  return std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

}  // namespace

common::Result<std::vector<Frame>> read_replay_frames(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> files;
  // increment(ec) reports a failure through ec instead of throwing, and ec ends the loop. The
  // separate type_ec means an entry of unreadable type is skipped without ending the listing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_regular_file(type_ec) && is_picture(it->path())) files.push_back(it->path());
  }
  if (ec)
    return fail(Error::message(fmt::format("cannot list the replay folder {}: {}", folder.string(), ec.message())));
  if (files.empty()) return fail(Error::message(fmt::format("no pictures in the replay folder {}", folder.string())));
  // Directory iteration has no specified order.
  std::sort(files.begin(), files.end());
  std::vector<Frame> frames;
  frames.reserve(files.size());
  for (const auto& file : files) {
    Frame frame = cv::imread(file.string(), cv::IMREAD_COLOR);
    if (frame.empty()) return fail(Error::message(fmt::format("not a readable picture: {}", file.string())));
    frames.push_back(std::move(frame));
  }
  return frames;
}

ReplayCameraProvider::ReplayCameraProvider(std::vector<Frame> frames) : frames_(std::move(frames)) {}

std::vector<CameraDevice> ReplayCameraProvider::list_devices() { return {{kReplayCameraId, kReplayCameraLabel}}; }

Status ReplayCameraProvider::open_device(const std::optional<std::string>& camera_id) {
  // Refusing an empty vector here keeps read_frame from indexing it or taking a remainder by zero.
  if (frames_.empty()) return fail(Error::message("the replay camera has no frames"));
  device_id_ = camera_id && !camera_id->empty() ? *camera_id : kReplayCameraId;
  opened_ = true;
  return {};
}

std::optional<Frame> ReplayCameraProvider::read_frame() {
  if (!opened_) return std::nullopt;
  // Frames are only read, never written: every read shares the loaded picture.
  Frame frame = frames_[next_];
  next_ = (next_ + 1) % frames_.size();
  return frame;
}

void ReplayCameraProvider::close_device() { opened_ = false; }

ProviderHealth ReplayCameraProvider::health() const {
  return {opened_, "replay", opened_ ? std::optional<std::string>(device_id_) : std::nullopt};
}

}  // namespace pellora::vision
