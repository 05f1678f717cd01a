/*
 * Translates between the socket's JSON and the typed commands and event envelopes. Incoming text
 * is parsed as JSON, its type picks a branch of parse_command, and that branch checks the payload
 * fields it needs before it builds the command. Outgoing events are stamped by make_event and laid
 * out by to_dict. Reading keeps no state, and a command is either returned whole or refused with a
 * text that names the type or field at fault.
 */
#include "protocol.h"

#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "pellora/common/uuid.h"

namespace pellora::vision {
using common::Error;
using common::fail;

namespace {

// Indexed by the numeric value of VisionMode, so the order here must match the enum.
constexpr std::string_view kModeTexts[] = {"OFF", "MOTION_ONLY", "IDENTIFICATION", "ENROLLMENT"};

Error refused(std::string_view type, std::string_view what) {
  return Error::message(fmt::format("{}: {}", type, what));
}

// A JSON number, whole or with a fraction, finite; never a boolean.
std::optional<double> json_number(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  double d = v.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// Reads one element of the templates array. Errors carry its position, as in
// "vision.face.templates.set: templates[2]: not an object".
Result<FaceIdentityTemplate> parse_template(const Json& element, std::size_t index) {
  auto where = [&](std::string_view what) {
    return refused(command::face_templates_set, fmt::format("templates[{}]: {}", index, what));
  };
  if (!element.is_object()) return fail(where("not an object"));
  auto id = element.find("faceIdentityId");
  if (id == element.end() || !id->is_string()) return fail(where("faceIdentityId is not a text"));
  auto version = element.find("modelVersion");
  if (version == element.end() || !version->is_string()) return fail(where("modelVersion is not a text"));
  auto embedding = element.find("embedding");
  if (embedding == element.end() || !embedding->is_array() || embedding->empty()) {
    return fail(where("embedding is not a non-empty array"));
  }
  FaceIdentityTemplate t;
  t.face_identity_id = id->get<std::string>();
  t.embedding.model_version = version->get<std::string>();
  t.embedding.vector.reserve(embedding->size());
  for (const auto& value : *embedding) {
    // Embeddings are kept in 32-bit floats: a value beyond their range would become infinite.
    auto n = json_number(value);
    // 1e39 is a finite double but lies above the largest float, about 3.4e38, so it is refused
    // here.
    if (!n || !std::isfinite(static_cast<float>(*n))) {
      return fail(where("embedding holds a value that is not a finite 32-bit number"));
    }
    t.embedding.vector.push_back(static_cast<float>(*n));
  }
  // The default stands only when the key is absent. A matchThreshold that is present but null, or
  // text, refuses the template.
  t.match_threshold = kDefaultFaceMatchThreshold;
  if (auto threshold = element.find("matchThreshold"); threshold != element.end()) {
    auto n = json_number(*threshold);
    if (!n) return fail(where("matchThreshold is not a number"));
    t.match_threshold = *n;
  }
  // Not read from the message: every template received counts as active.
  t.active = true;
  return t;
}

}  // namespace

std::string_view mode_text(VisionMode mode) { return kModeTexts[static_cast<int>(mode)]; }

// The comparison is exact, so "off" gives none. The bound of 4 must follow the length of
// kModeTexts.
std::optional<VisionMode> parse_mode(std::string_view text) {
  for (int i = 0; i < 4; ++i) {
    if (text == kModeTexts[i]) return static_cast<VisionMode>(i);
  }
  return std::nullopt;
}

std::string format_iso_micros(common::WallTime t) {
  using namespace std::chrono;
  auto micros = time_point_cast<microseconds>(t);
  // Rounds down, not toward zero, so the fraction stays within 0 to 999999 for times before 1970
  // too: -0.25 s becomes second -1 and 750000 microseconds.
  auto secs = floor<seconds>(micros);
  auto fraction = (micros - secs).count();
  // to_time_t takes only the system clock's own duration, hence the cast back from seconds.
  std::time_t tt = system_clock::to_time_t(time_point_cast<system_clock::duration>(secs));
  std::tm tm{};
  ::gmtime_r(&tt, &tm);
  // gmtime_r counts years from 1900 and months from 0, so 124 and 0 are written as 2024-01.
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                tm.tm_hour, tm.tm_min, tm.tm_sec);
  // Padded to six digits, since 5000 microseconds must read ".005000" and not ".5000".
  if (fraction != 0) out += fmt::format(".{:06}", fraction);
  out += "Z";
  return out;
}

std::string now_iso() { return format_iso_micros(common::system_now()); }

// The correlation id is left unset; a caller that answers a request has to fill it in.
Envelope make_event(std::string_view service_id, std::string_view type, OrderedJson payload) {
  Envelope e;
  e.id = "evt_" + common::new_uuid_v4_string();
  e.type = std::string(type);
  e.timestamp = now_iso();
  e.service_id = std::string(service_id);
  e.payload = std::move(payload);
  return e;
}

OrderedJson to_dict(const Envelope& e) {
  // OrderedJson keeps the order of insertion, so the order of these lines is the order of the keys
  // on the wire.
  OrderedJson out = OrderedJson::object();
  out["version"] = e.version;
  out["id"] = e.id;
  out["type"] = e.type;
  out["timestamp"] = e.timestamp;
  out["serviceId"] = e.service_id;
  // A null payload is written as an empty object, so the key never holds null.
  out["payload"] = e.payload.is_null() ? OrderedJson::object() : e.payload;
  if (e.correlation_id && !e.correlation_id->empty()) out["correlationId"] = *e.correlation_id;
  return out;
}

Result<VisionCommand> parse_command(const Json& object) {
  if (!object.is_object()) return fail(Error::message("command is not a JSON object"));
  auto type_it = object.find("type");
  if (type_it == object.end() || !type_it->is_string()) return fail(Error::message("command has no text type"));
  const std::string& type = type_it->get_ref<const std::string&>();
  static const Json kEmpty = Json::object();
  auto payload_it = object.find("payload");
  // A missing payload, or one that is not an object, is read as an empty object. Commands without
  // fields accept that, while those with required fields then fail on the first one missing.
  const Json& payload = payload_it != object.end() && payload_it->is_object() ? *payload_it : kEmpty;

  if (type == command::status_request) return StatusRequestCommand{};
  if (type == command::camera_list) return CameraListCommand{};
  if (type == command::enrollment_cancel) return EnrollmentCancelCommand{};
  if (type == command::mode_set) {
    auto mode = payload.find("mode");
    std::optional<VisionMode> parsed;
    if (mode != payload.end() && mode->is_string()) parsed = parse_mode(mode->get_ref<const std::string&>());
    if (!parsed) return fail(refused(type, "mode is not one of OFF, MOTION_ONLY, IDENTIFICATION, ENROLLMENT"));
    return ModeSetCommand{*parsed};
  }
  if (type == command::camera_select) {
    CameraSelectCommand c;
    auto id = payload.find("cameraId");
    // A cameraId that is missing, empty or not text is no error: it leaves camera_id unset.
    if (id != payload.end() && id->is_string() && !id->get_ref<const std::string&>().empty()) {
      c.camera_id = id->get<std::string>();
    }
    return c;
  }
  if (type == command::face_templates_set) {
    auto templates = payload.find("templates");
    if (templates == payload.end() || !templates->is_array()) return fail(refused(type, "templates is not an array"));
    FaceTemplatesSetCommand c;
    c.templates.reserve(templates->size());
    for (std::size_t i = 0; i < templates->size(); ++i) {
      auto t = parse_template((*templates)[i], i);
      // One bad template refuses the whole command, so a partly read list never gets out. An empty
      // array is valid and gives an empty list.
      if (!t) return fail(t.error());
      c.templates.push_back(std::move(*t));
    }
    return c;
  }
  if (type == command::enrollment_start) {
    auto session = payload.find("sessionId");
    if (session == payload.end() || !session->is_string()) return fail(refused(type, "sessionId is not a text"));
    auto version = payload.find("modelVersion");
    if (version == payload.end() || !version->is_string()) return fail(refused(type, "modelVersion is not a text"));
    auto poses = payload.find("requiredPoses");
    if (poses == payload.end() || !poses->is_array()) return fail(refused(type, "requiredPoses is not an array"));
    // Only the types are checked here. Empty texts, unfamiliar pose names and an empty list of
    // poses all pass.
    EnrollmentStartCommand c{session->get<std::string>(), version->get<std::string>(), {}};
    for (std::size_t i = 0; i < poses->size(); ++i) {
      if (!(*poses)[i].is_string()) return fail(refused(type, fmt::format("requiredPoses[{}] is not a text", i)));
      c.required_poses.push_back((*poses)[i].get<std::string>());
    }
    return c;
  }
  // The type comes from the sender and may be of any length, so only its first 80 bytes go into
  // the error.
  return fail(Error::message(fmt::format("unknown command type: {}", type.substr(0, 80))));
}

Result<VisionCommand> parse_command_text(std::string_view text) {
  // The reader stops at the depth limit, so deep nesting costs no more than the limit's worth.
  auto value = common::parse_json_lenient(text);
  // Text that is not JSON gets its own prefix; valid JSON that is no command gets its reason from
  // parse_command.
  if (!value) return fail(Error::message("command message is not JSON: " + value.error().text));
  return parse_command(*value);
}

}  // namespace pellora::vision
