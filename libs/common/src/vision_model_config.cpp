/*
 * Turns JSON text into a vision model configuration and back. Parsing checks the outer record
 * first, then its allowlist, then each model in turn, and the first error ends it, so a caller
 * never gets a half-filled configuration. The reading options decide whether a record may also be
 * an array, whether sha256 is required and whether the licence flag is read. Writing uses the
 * object form and includes every field, whatever options were used for reading.
 */
#include "pellora/common/vision_model_config.h"

#include <fmt/format.h>

namespace pellora::common {
namespace {

constexpr std::string_view kConfigRecord = "struct VisionModelConfig";
constexpr std::string_view kModelRecord = "struct VisionModel";

// A reader of one record; with the array form, its keys in order.
RecordReader record_reader(const Json& value, std::string_view record, std::string_view text,
                           const VisionModelReading& reading, std::vector<std::string> keys) {
  // Key order is what gives array elements their meaning, so the list is dropped when only objects
  // are accepted.
  if (!reading.array_form) keys.clear();
  return RecordReader(value, record, text, std::move(keys));
}

Status expect_record(const RecordReader& reader, const Json& value, std::string_view record,
                     const VisionModelReading& reading, std::size_t key_count) {
  if (value.is_object()) return {};
  if (reading.array_form && value.is_array()) {
    // Shorter arrays pass, which leaves absent fields to the reads that follow: for a model with 5
    // keys, 4 elements get through and 6 are refused.
    if (value.size() <= key_count) return {};
    return fail(
        reader.error(fmt::format("invalid length {}, expected {} with {} elements", value.size(), record, key_count)));
  }
  return fail(reader.error(fmt::format("invalid type: {}, expected a JSON object", value.type_name())));
}

Result<std::vector<std::string>> string_list(const RecordReader& reader, std::string_view key) {
  std::vector<std::string> out;
  const Json* list = reader.find(key);
  // A list that isn't found counts as empty; one of the wrong type is an error.
  if (!list) return out;
  if (!list->is_array()) {
    return fail(reader.error(fmt::format("invalid type for `{}`: {}, expected an array", key, list->type_name())));
  }
  for (const auto& item : *list) {
    if (!item.is_string()) {
      return fail(
          reader.error(fmt::format("invalid type for `{}` item: {}, expected a string", key, item.type_name())));
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<VisionModel> parse_model(const Json& value, std::string_view text, const VisionModelReading& reading) {
  RecordReader r = record_reader(value, kModelRecord, text, reading,
                                 {"id", "fileName", "url", "sha256", "requiresLicenseAcceptance"});
  if (auto s = expect_record(r, value, kModelRecord, reading, 5); !s) return fail(s.error());
  VisionModel m;
  // Pairs each key with the member it fills, so the three mandatory strings share one check and
  // the first bad one in this order is reported.
  for (auto [key, field] : {std::pair{"id", &m.id}, std::pair{"fileName", &m.file_name}, std::pair{"url", &m.url}}) {
    auto v = r.required_string(key);
    if (!v) return fail(v.error());
    *field = std::move(*v);
  }
  auto sha256 = reading.sha256_required ? r.required_string("sha256") : r.string_or("sha256", "");
  if (!sha256) return fail(sha256.error());
  m.sha256 = std::move(*sha256);
  // When the flag isn't read, the member keeps its default and a wrongly typed value raises no
  // error here.
  if (reading.license_flag_read) {
    auto flag = r.bool_or("requiresLicenseAcceptance", false);
    if (!flag) return fail(flag.error());
    m.requires_license_acceptance = *flag;
  }
  return m;
}

}  // namespace

Result<VisionModelConfig> parse_vision_model_config(std::string_view text, const VisionModelReading& reading) {
  auto value = parse_json_strict(text);
  if (!value) return fail(value.error());
  RecordReader r = record_reader(*value, kConfigRecord, text, reading, {"allowlist", "models"});
  if (auto s = expect_record(r, *value, kConfigRecord, reading, 2); !s) return fail(s.error());
  VisionModelConfig config;
  auto allowlist = string_list(r, "allowlist");
  if (!allowlist) return fail(allowlist.error());
  config.allowlist = std::move(*allowlist);
  if (const Json* models = r.find("models")) {
    if (!models->is_array()) {
      return fail(r.error(fmt::format("invalid type for `models`: {}, expected an array", models->type_name())));
    }
    for (const auto& item : *models) {
      // Models keep their input order, and nothing here merges or refuses repeated ids.
      auto model = parse_model(item, text, reading);
      if (!model) return fail(model.error());
      config.models.push_back(std::move(*model));
    }
  }
  return config;
}

OrderedJson to_json(const VisionModelConfig& config) {
  OrderedJson models = OrderedJson::array();
  for (const auto& m : config.models) {
    OrderedJson entry;
    // These keys must stay the same as those parse_model looks up, or written configurations won't
    // read back.
    entry["id"] = m.id;
    entry["fileName"] = m.file_name;
    entry["url"] = m.url;
    entry["sha256"] = m.sha256;
    entry["requiresLicenseAcceptance"] = m.requires_license_acceptance;
    models.push_back(std::move(entry));
  }
  OrderedJson out;
  out["allowlist"] = config.allowlist;
  out["models"] = std::move(models);
  return out;
}

}  // namespace pellora::common
