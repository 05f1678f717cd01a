// The vision socket's format: the event envelope, the modes, the event and command types, and the
// strict reading of commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "face_records.h"
#include "pellora/common/error.h"
#include "pellora/common/json_strict.h"
#include "pellora/common/time_format.h"

namespace pellora::vision {

using common::Json;
using common::OrderedJson;
using common::Result;

inline constexpr int PROTOCOL_VERSION = 1;

enum class VisionMode { Off, MotionOnly, Identification, Enrollment };

std::string_view mode_text(VisionMode mode);
// Exactly one of "OFF", "MOTION_ONLY", "IDENTIFICATION", "ENROLLMENT", else none.
std::optional<VisionMode> parse_mode(std::string_view text);

namespace event {
inline constexpr std::string_view ready = "vision.ready";
inline constexpr std::string_view health = "vision.health";
inline constexpr std::string_view camera_connected = "vision.camera.connected";
inline constexpr std::string_view camera_disconnected = "vision.camera.disconnected";
inline constexpr std::string_view motion_started = "vision.motion.started";
inline constexpr std::string_view motion_ended = "vision.motion.ended";
inline constexpr std::string_view face_identified = "vision.face.identified";
inline constexpr std::string_view face_unknown = "vision.face.unknown";
inline constexpr std::string_view gesture_detected = "vision.gesture.detected";
inline constexpr std::string_view enrollment_sample_accepted = "vision.enrollment.sample.accepted";
inline constexpr std::string_view enrollment_sample_rejected = "vision.enrollment.sample.rejected";
inline constexpr std::string_view error = "vision.error";
}  // namespace event

namespace command {
inline constexpr std::string_view status_request = "vision.status.request";
inline constexpr std::string_view mode_set = "vision.mode.set";
inline constexpr std::string_view camera_list = "vision.camera.list";
inline constexpr std::string_view camera_select = "vision.camera.select";
inline constexpr std::string_view face_templates_set = "vision.face.templates.set";
inline constexpr std::string_view enrollment_start = "vision.enrollment.start";
inline constexpr std::string_view enrollment_cancel = "vision.enrollment.cancel";
}  // namespace command

// The frame of every event.
struct Envelope {
  int version = PROTOCOL_VERSION;
  std::string id;
  std::string type;
  std::string timestamp;
  std::string service_id;
  OrderedJson payload = OrderedJson::object();
  std::optional<std::string> correlation_id;
};

// UTC time with a six-digit fraction and "Z"; without the fraction when the microseconds are zero.
std::string format_iso_micros(common::WallTime t);
// The current UTC time in that form.
std::string now_iso();

// A new envelope: version 1, "evt_" and a fresh UUID, the current time.
Envelope make_event(std::string_view service_id, std::string_view type, OrderedJson payload);
// The envelope's JSON object, keys in protocol order; `correlationId` only when it is non-empty.
OrderedJson to_dict(const Envelope& envelope);

// The commands, as parsed.
struct StatusRequestCommand {};
struct ModeSetCommand {
  VisionMode mode;
};
struct CameraListCommand {};
struct CameraSelectCommand {
  // None selects the first listed camera.
  std::optional<std::string> camera_id;
};
struct FaceTemplatesSetCommand {
  std::vector<FaceIdentityTemplate> templates;
};
struct EnrollmentStartCommand {
  std::string session_id;
  std::string model_version;
  std::vector<std::string> required_poses;
};
struct EnrollmentCancelCommand {};

using VisionCommand = std::variant<StatusRequestCommand, ModeSetCommand, CameraListCommand, CameraSelectCommand,
                                   FaceTemplatesSetCommand, EnrollmentStartCommand, EnrollmentCancelCommand>;

// Reads one command object. Fails with a text naming the type or field when the object is no command
// or its payload breaks the rules; the caller drops such a command without reply.
Result<VisionCommand> parse_command(const Json& object);

// The command in one incoming text message, or the reason it is dropped (not JSON, not an object,
// no valid command).
Result<VisionCommand> parse_command_text(std::string_view text);

}  // namespace pellora::vision
