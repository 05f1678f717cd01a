/*
 * Checks both directions of the vision protocol's text form. Outgoing events are built by hand or
 * by make_event, turned into ordered JSON by to_dict, and stamped in the format that
 * format_iso_micros writes. Incoming text goes through parse_command_text, which gives either a
 * VisionCommand variant or an error with a readable text. The tests share no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <regex>

#include "protocol.h"

namespace pellora::vision {
namespace {

using namespace std::chrono;

TEST(Envelope, SerialisesInProtocolOrderByteForByte) {
  Envelope e;
  e.id = "evt_0f8fad5b-d9cb-469f-a165-70867728950e";
  e.type = "vision.health";
  e.timestamp = "2026-03-01T07:15:42.123456Z";
  e.service_id = "vision-kiosk";
  // OrderedJson keeps keys in the order they are inserted, so the order of the assignments below
  // is the order in the expected text. Swapping two of them would break the comparison.
  e.payload = OrderedJson::object();
  e.payload["status"] = "READY";
  e.payload["cameraConnected"] = true;
  e.payload["mode"] = "MOTION_ONLY";
  // A null value is still written as a key with null, unlike the empty correlation id further
  // down, whose key is left out.
  e.payload["cameraId"] = nullptr;
  EXPECT_EQ(to_dict(e).dump(),
            R"({"version":1,"id":"evt_0f8fad5b-d9cb-469f-a165-70867728950e","type":"vision.health",)"
            R"("timestamp":"2026-03-01T07:15:42.123456Z","serviceId":"vision-kiosk",)"
            R"("payload":{"status":"READY","cameraConnected":true,"mode":"MOTION_ONLY","cameraId":null}})");

  e.correlation_id = "";
  EXPECT_FALSE(to_dict(e).contains("correlationId"));
  e.correlation_id = "c-1";
  // back() gives the value of the last key, so this and the next check show that correlationId is
  // appended after payload.
  EXPECT_EQ(to_dict(e).back(), "c-1");
  EXPECT_EQ(std::prev(to_dict(e).end()).key(), "correlationId");
}

// Two events are made from the same arguments, so a difference between their ids can come just
// from the generator.
TEST(Envelope, MakeEventFillsIdTimeAndService) {
  auto a = make_event("kiosk-2", "vision.ready", OrderedJson{{"mode", "OFF"}});
  auto b = make_event("kiosk-2", "vision.ready", OrderedJson{{"mode", "OFF"}});
  EXPECT_EQ(a.version, 1);
  // The prefix "evt_" has 4 characters and a UUID in text form has 36, which makes 40.
  EXPECT_EQ(a.id.size(), 40u);
  // The fixed 4 opening the third group is the UUID version for random ids, and 8, 9, a or b
  // opening the fourth is the variant.
  EXPECT_TRUE(
      std::regex_match(a.id, std::regex("evt_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << a.id;
  EXPECT_NE(a.id, b.id);
  // The fraction is optional in the pattern because a time that falls on a whole second is written
  // without one. A pattern that demanded it would fail now and then.
  EXPECT_TRUE(std::regex_match(a.timestamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?Z)"))) << a.timestamp;
  EXPECT_EQ(a.service_id, "kiosk-2");
  auto dict = to_dict(a);
  EXPECT_FALSE(dict.contains("correlationId"));
  EXPECT_EQ(dict["payload"]["mode"], "OFF");
}

TEST(Envelope, TimestampFraction) {
  // sys_days gives midnight UTC of that day, and the added durations make it 07:15:42.
  common::WallTime base = sys_days(year{2026} / 3 / 1) + hours(7) + minutes(15) + seconds(42);
  EXPECT_EQ(format_iso_micros(base), "2026-03-01T07:15:42Z");
  EXPECT_EQ(format_iso_micros(base + microseconds(123456)), "2026-03-01T07:15:42.123456Z");
  // The fraction is padded to six digits: 5 ms is 5000 microseconds and becomes .005000, not .5 or
  // .005.
  EXPECT_EQ(format_iso_micros(base + milliseconds(5)), "2026-03-01T07:15:42.005000Z");
  // Below a microsecond is cut off, so a time just past the second has no fraction.
  EXPECT_EQ(format_iso_micros(base + nanoseconds(999)), "2026-03-01T07:15:42Z");
}

TEST(VisionModes, ExactSpellingOnly) {
  EXPECT_EQ(parse_mode("IDENTIFICATION"), VisionMode::Identification);
  EXPECT_EQ(parse_mode("OFF"), VisionMode::Off);
  // Case is not folded, blanks are not trimmed, and the empty text is no mode.
  EXPECT_FALSE(parse_mode("identification"));
  EXPECT_FALSE(parse_mode(" OFF"));
  EXPECT_FALSE(parse_mode(""));
  // mode_text and parse_mode have to be inverses. A mode added to the enum needs adding to this
  // list too, since nothing here walks the enum by itself.
  for (auto m : {VisionMode::Off, VisionMode::MotionOnly, VisionMode::Identification, VisionMode::Enrollment}) {
    EXPECT_EQ(parse_mode(mode_text(m)), m);
  }
}

// One row of the parser table: the raw text as received, and what should become of it.
struct CommandCase {
  const char* text;
  // Empty: dropped; else a check of the parsed command.
  std::function<void(const VisionCommand&)> check;
};

TEST(CommandParsing, ParsedOrDropped) {
  // An empty std::function converts to false, which is how the loop below recognises a row that
  // expects a refusal.
  auto dropped = std::function<void(const VisionCommand&)>();
  // The commands differ in how strict they are. A status request accepts a payload of the wrong
  // kind, and a camera selection without a usable id still parses, with no id set. A mode,
  // template or enrollment command with a missing or mistyped field is refused as a whole, so one
  // bad template drops the entire set.
  const std::vector<CommandCase> cases = {
      {R"({"type":"vision.status.request"})",
       [](const VisionCommand& c) { EXPECT_TRUE(std::holds_alternative<StatusRequestCommand>(c)); }},
      {R"({"type":"vision.status.request","payload":[1,2]})",
       [](const VisionCommand& c) { EXPECT_TRUE(std::holds_alternative<StatusRequestCommand>(c)); }},
      {R"({"type":"vision.camera.list","payload":{}})",
       [](const VisionCommand& c) { EXPECT_TRUE(std::holds_alternative<CameraListCommand>(c)); }},
      {R"({"type":"vision.enrollment.cancel","payload":null})",
       [](const VisionCommand& c) { EXPECT_TRUE(std::holds_alternative<EnrollmentCancelCommand>(c)); }},
      {R"({"type":"vision.mode.set","payload":{"mode":"IDENTIFICATION"}})",
       [](const VisionCommand& c) { EXPECT_EQ(std::get<ModeSetCommand>(c).mode, VisionMode::Identification); }},
      {R"({"type":"vision.mode.set","payload":{"mode":"identification"}})", dropped},
      {R"({"type":"vision.mode.set","payload":{"mode":3}})", dropped},
      {R"({"type":"vision.mode.set","payload":{}})", dropped},
      {R"({"type":"vision.mode.set","payload":["OFF"]})", dropped},
      {R"({"type":"vision.camera.select","payload":{"cameraId":"2"}})",
       [](const VisionCommand& c) {
         // std::get throws if the parser picked another command type, and GoogleTest reports that
         // as a failure of the test.
         EXPECT_EQ(std::get<CameraSelectCommand>(c).camera_id, std::optional<std::string>("2"));
       }},
      {R"({"type":"vision.camera.select","payload":{"cameraId":""}})",
       [](const VisionCommand& c) { EXPECT_FALSE(std::get<CameraSelectCommand>(c).camera_id); }},
      {R"({"type":"vision.camera.select","payload":{"cameraId":3}})",
       [](const VisionCommand& c) { EXPECT_FALSE(std::get<CameraSelectCommand>(c).camera_id); }},
      {R"({"type":"vision.camera.select"})",
       [](const VisionCommand& c) { EXPECT_FALSE(std::get<CameraSelectCommand>(c).camera_id); }},
      {R"({"type":"vision.camera.select","payload":"x"})",
       [](const VisionCommand& c) { EXPECT_FALSE(std::get<CameraSelectCommand>(c).camera_id); }},
      {R"({"type":"vision.face.templates.set","payload":{"templates":[]}})",
       [](const VisionCommand& c) { EXPECT_TRUE(std::get<FaceTemplatesSetCommand>(c).templates.empty()); }},
      {R"({"type":"vision.face.templates.set","payload":{"templates":[
          {"faceIdentityId":"fi-1","modelVersion":"m1","embedding":[1,0.5,-2],"matchThreshold":1},
          {"faceIdentityId":"","modelVersion":"","embedding":[0.25]}]}})",
       [](const VisionCommand& c) {
         const auto& t = std::get<FaceTemplatesSetCommand>(c).templates;
         // The size is asserted first because the checks below index both templates.
         ASSERT_EQ(t.size(), 2u);
         EXPECT_EQ(t[0].face_identity_id, "fi-1");
         EXPECT_EQ(t[0].embedding.model_version, "m1");
         // Whole numbers and fractions may be mixed in an embedding. These three values are exact
         // in binary, so comparing floats for equality is sound here.
         EXPECT_EQ(t[0].embedding.vector, (std::vector<float>{1.0f, 0.5f, -2.0f}));
         EXPECT_EQ(t[0].match_threshold, 1.0);
         // The text doesn't mention active, so true is the value a parsed template starts with.
         EXPECT_TRUE(t[0].active);
         // Empty texts are accepted for the id and the model version; a missing model version or a
         // number as the id is refused in the rows below.
         EXPECT_EQ(t[1].face_identity_id, "");
         // A template without matchThreshold gets 0.92. The default applies just when the key is
         // absent: an explicit null is refused.
         EXPECT_EQ(t[1].match_threshold, 0.92);
       }},
      {R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":"a","modelVersion":"m","embedding":[true]}]}})",
       dropped},
      {R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":"a","modelVersion":"m","embedding":[]}]}})",
       dropped},
      {R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":"a","modelVersion":"m","embedding":[1],"matchThreshold":null}]}})",
       dropped},
      {R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":"a","modelVersion":"m","embedding":[1],"matchThreshold":"0.9"}]}})",
       dropped},
      {R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":1,"modelVersion":"m","embedding":[1]}]}})",
       dropped},
      {R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":"a","embedding":[1]}]}})",
       dropped},
      {R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":"a","modelVersion":"m","embedding":[1]}, 5]}})",
       dropped},
      {R"({"type":"vision.face.templates.set","payload":{"templates":{}}})", dropped},
      {R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":"a","modelVersion":"m","embedding":[1e400]}]}})",
       dropped},
      // Beyond the range of the 32-bit floats the embeddings are kept in.
      {R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":"a","modelVersion":"m","embedding":[0.5,1e39]}]}})",
       dropped},
      {R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":"a","modelVersion":"m","embedding":[-3.4e38,1e-50]}]}})",
       [](const VisionCommand& c) {
         // Too large and too small are treated differently. 1e39 exceeds the float maximum of
         // about 3.4e38 and is refused, whereas 1e-50 lies below the smallest float and simply
         // becomes 0.
         EXPECT_EQ(std::get<FaceTemplatesSetCommand>(c).templates[0].embedding.vector,
                   (std::vector<float>{-3.4e38f, 0.0f}));
       }},
      {R"({"type":"vision.enrollment.start","payload":{"sessionId":"s1","modelVersion":"m","requiredPoses":["FRONTAL","LEFT"]}})",
       [](const VisionCommand& c) {
         const auto& e = std::get<EnrollmentStartCommand>(c);
         EXPECT_EQ(e.session_id, "s1");
         EXPECT_EQ(e.model_version, "m");
         // The poses keep the order in which they were sent, and their names are not checked
         // against a fixed set: a row below gets past "A" and is refused for the number after it.
         EXPECT_EQ(e.required_poses, (std::vector<std::string>{"FRONTAL", "LEFT"}));
       }},
      {R"({"type":"vision.enrollment.start","payload":{"sessionId":"s1","modelVersion":"m","requiredPoses":[]}})",
       [](const VisionCommand& c) { EXPECT_TRUE(std::get<EnrollmentStartCommand>(c).required_poses.empty()); }},
      {R"({"type":"vision.enrollment.start","payload":{"sessionId":"s1","modelVersion":"m","requiredPoses":["A",1]}})",
       dropped},
      {R"({"type":"vision.enrollment.start","payload":{"sessionId":1,"modelVersion":"m","requiredPoses":[]}})",
       dropped},
      {R"({"type":"vision.enrollment.start","payload":{"sessionId":"s","requiredPoses":[]}})", dropped},
      {R"({"type":"vision.enrollment.start","payload":[]})", dropped},
      // Whole envelopes are read like bare commands.
      {R"({"version":1,"id":"x","type":"vision.mode.set","timestamp":"t","payload":{"mode":"OFF"},"extra":1})",
       [](const VisionCommand& c) { EXPECT_EQ(std::get<ModeSetCommand>(c).mode, VisionMode::Off); }},
      {R"({"type":"vision.unknown"})", dropped},
      {R"({"type":"VISION.STATUS.REQUEST"})", dropped},
      {R"({"type":7})", dropped},
      {R"({"payload":{}})", dropped},
      {R"([{"type":"vision.status.request"}])", dropped},
      {R"("vision.status.request")", dropped},
      {R"(not json)", dropped},
      {R"({"type":"vision.status.request")", dropped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_command_text(c.text);
    // An empty check means that the text must be refused, and the refusal must come with a reason.
    if (!c.check) {
      // A failed ASSERT leaves the whole test, so the rows after the first wrong outcome are not
      // run. The trace above names the row that failed.
      ASSERT_FALSE(parsed);
      EXPECT_FALSE(parsed.error().text.empty());
    } else {
      // The result may be dereferenced just on success, so this has to be an ASSERT and come
      // before the check is called.
      ASSERT_TRUE(parsed) << parsed.error().text;
      c.check(*parsed);
    }
  }
}

// Commands are read with the depth limit of 64 levels: deeper nesting is refused as soon as the
// reader reaches it, however deep the text goes.
TEST(CommandParsing, NestingDeeperThanTheLimitIsDropped) {
  // Builds a valid status request whose payload holds `depth` arrays inside one another. The
  // command object and the payload object add two levels, so 62 arrays make 64 levels and 63 make
  // 65.
  auto nested = [](std::size_t depth) {
    return R"({"type":"vision.status.request","payload":{"x":)" + std::string(depth, '[') + std::string(depth, ']') +
           "}}";
  };
  EXPECT_TRUE(parse_command_text(nested(62))) << "64 levels with the command and its payload";
  // One level past the limit, which together with the accepted text above pins the boundary
  // exactly.
  auto deep = parse_command_text(nested(63));
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().text.find("nested deeper than 64 levels"), std::string::npos) << deep.error().text;
  // A million levels would exhaust the stack of a reader that recursed without a limit. The
  // expected outcome is the same ordinary error as for one level too many.
  auto million = parse_command_text(nested(1'000'000));
  ASSERT_FALSE(million);
  EXPECT_NE(million.error().text.find("nested deeper than 64 levels"), std::string::npos);
}

TEST(CommandParsing, RefusalNamesTheField) {
  // The first template is valid and the second has the null threshold, so the index in the message
  // counts from zero and points at the entry at fault, not at the start of the list.
  auto r = parse_command_text(
      R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":"a","modelVersion":"m","embedding":[1]},{"faceIdentityId":"b","modelVersion":"m","embedding":[1],"matchThreshold":null}]}})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "vision.face.templates.set: templates[1]: matchThreshold is not a number");
  // Here "A" at index 0 is fine and the number 2 at index 1 is not. The message starts with the
  // command type and then gives the path to the field.
  auto e = parse_command_text(
      R"({"type":"vision.enrollment.start","payload":{"sessionId":"s","modelVersion":"m","requiredPoses":["A",2]}})");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().text, "vision.enrollment.start: requiredPoses[1] is not a text");
}

}  // namespace
}  // namespace pellora::vision
