/*
 * Loads, parses and writes the list of vision models, and answers two checks on a model's address
 * and file name. A load runs from path to text to strict JSON to a VisionModelConfig, and when the
 * file is missing the built-in configuration is written first, so the next load parses what this
 * one wrote. Parsing stops at the first error and returns it in place of a partly filled
 * configuration. A new field has to be added to the struct, to the key list given to
 * record_as_object and to to_json together.
 */
#include "vision_model_config.h"

#include "json_file.h"
#include "pellora/common/atomic_file.h"
#include "pellora/common/model_download.h"
#include "record_shape.h"

namespace pellora::kiosk {
namespace fs = std::filesystem;
using common::Json;
using common::RecordReader;

namespace {

constexpr std::string_view kConfigRecord = "struct VisionModelConfig";
constexpr std::string_view kModelRecord = "struct VisionModel";

std::string invalid_type(std::string_view key, const Json& v, std::string_view expected) {
  return fmt::format("invalid type for `{}`: {}, expected {}", key, v.type_name(), expected);
}

// Uses two readers: outer stands over the raw value so that record_as_object can report a wrong
// shape, and r reads the object form that comes out of it, whichever form went in.
common::Result<VisionModel> parse_model(const Json& value, std::string_view text) {
  RecordReader outer(value, kModelRecord, text);
  auto object = record_as_object(value, {"id", "fileName", "url", "sha256", "requiresLicenseAcceptance"}, outer);
  if (!object) return common::fail(object.error());
  RecordReader r(*object, kModelRecord, text);
  VisionModel m;
  // Pairs each key with the member of m it fills, so one loop treats the four required strings
  // alike. The first missing or mistyped key in this order is the one reported.
  const std::pair<std::string_view, std::string*> required[] = {
      {"id", &m.id}, {"fileName", &m.fileName}, {"url", &m.url}, {"sha256", &m.sha256}};
  for (auto [key, field] : required) {
    auto v = r.required_string(key);
    if (!v) return common::fail(v.error());
    *field = std::move(*v);
  }
  // An absent key keeps the default false. A null is present but not a boolean, so it fails
  // instead of counting as absent.
  if (const Json* v = r.find("requiresLicenseAcceptance")) {
    if (!v->is_boolean()) return common::fail(r.error(invalid_type("requiresLicenseAcceptance", *v, "a boolean")));
    m.requiresLicenseAcceptance = v->get<bool>();
  }
  return m;
}

}  // namespace

VisionModelConfig builtin_vision_model_config() {
  return VisionModelConfig{
      .allowlist = {},
      .models = {{"gesture", "gesture_recognizer.task", "", "", false}, {"insightface", "buffalo_m.zip", "", "", true}},
  };
}

common::Result<VisionModelConfig> parse_vision_model_config(std::string_view text) {
  auto value = common::parse_json_strict(text);
  if (!value) return common::fail(value.error());
  RecordReader outer(*value, kConfigRecord, text);
  auto object = record_as_object(*value, {"allowlist", "models"}, outer);
  if (!object) return common::fail(object.error());
  RecordReader r(*object, kConfigRecord, text);
  VisionModelConfig config;
  if (const Json* list = r.find("allowlist")) {
    if (!list->is_array()) return common::fail(r.error(invalid_type("allowlist", *list, "a sequence")));
    for (const auto& entry : *list) {
      // The error names the list and not the position: a number inside it reads "invalid type for
      // `allowlist`: number, expected a string".
      if (!entry.is_string()) return common::fail(r.error(invalid_type("allowlist", entry, "a string")));
      config.allowlist.push_back(entry.get<std::string>());
    }
  }
  if (const Json* models = r.find("models")) {
    if (!models->is_array()) return common::fail(r.error(invalid_type("models", *models, "a sequence")));
    for (const auto& item : *models) {
      auto model = parse_model(item, text);
      if (!model) return common::fail(model.error());
      config.models.push_back(std::move(*model));
    }
  }
  return config;
}

common::OrderedJson to_json(const VisionModelConfig& config) {
  // Starts as an explicit array because a default-constructed value is null. An empty model list
  // would then be written as null, which the parser rejects as not a sequence.
  common::OrderedJson models = common::OrderedJson::array();
  for (const auto& m : config.models) {
    common::OrderedJson entry;
    entry["id"] = m.id;
    entry["fileName"] = m.fileName;
    entry["url"] = m.url;
    entry["sha256"] = m.sha256;
    entry["requiresLicenseAcceptance"] = m.requiresLicenseAcceptance;
    models.push_back(std::move(entry));
  }
  common::OrderedJson out;
  out["allowlist"] = config.allowlist;
  out["models"] = std::move(models);
  return out;
}

common::Result<VisionModelConfig> load_vision_model_config(const fs::path& path) {
  if (!common::path_exists(path)) {
    VisionModelConfig builtin = builtin_vision_model_config();
    // A failed write fails the whole load, so the built-in configuration is returned only once it
    // has been written.
    if (auto s = write_json_file(path, to_json(builtin)); !s) return common::fail(s.error());
    return builtin;
  }
  auto text = common::read_file_utf8(path);
  if (!text) return common::fail(text.error());
  return parse_vision_model_config(*text);
}

bool model_is_allowlisted(const VisionModel& model, const VisionModelConfig& config) {
  return common::url_is_allowlisted(model.url, config.allowlist, common::EmptyAllowlistEntry::MatchesEverything);
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 is passed because the set ends in a NUL. Built from the pointer alone, the view
  // would stop there and search for the two slashes only. So "a/b.task" is refused and "a..task"
  // passes.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace pellora::kiosk
