/*
 * Turns the JSON text of the vision model configuration into typed structs.
 * parse_vision_model_config reads the outer object and hands each entry of `models` to
 * parse_model, while string_array reads the allowlist. The first error ends the parse and is
 * returned, so a caller gets a complete configuration or none.
 */
#include "startup/vision_model_config.h"

#include <fmt/format.h>

namespace pellora::supervisor {
namespace {

using common::Json;
using common::RecordReader;

Result<std::vector<std::string>> string_array(const RecordReader& reader, std::string_view key) {
  std::vector<std::string> out;
  const Json* v = reader.find(key);
  // An absent key gives an empty list and no error; a present one must be an array.
  if (!v) return out;
  if (!v->is_array()) {
    return fail(reader.error(fmt::format("invalid type for `{}`: {}, expected an array", key, v->type_name())));
  }
  for (const auto& item : *v) {
    // One wrong item fails the whole list: ["a", 5] takes in "a", then returns the error for 5 and
    // drops the list.
    if (!item.is_string()) {
      return fail(
          reader.error(fmt::format("invalid type for `{}` item: {}, expected a string", key, item.type_name())));
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<VisionModel> parse_model(const Json& object, std::string_view text) {
  RecordReader reader(object, "struct VisionModel", text);
  if (auto s = reader.expect_object(); !s) return fail(s.error());
  VisionModel model;
  auto id = reader.required_string("id");
  if (!id) return fail(id.error());
  model.id = std::move(*id);
  auto file_name = reader.required_string("fileName");
  if (!file_name) return fail(file_name.error());
  model.file_name = std::move(*file_name);
  auto url = reader.required_string("url");
  if (!url) return fail(url.error());
  model.url = std::move(*url);
  // Unlike the three fields above, a missing key is no error here and leaves the string empty.
  if (const Json* sha = reader.find("sha256")) {
    if (!sha->is_string()) {
      return fail(reader.error(fmt::format("invalid type for `sha256`: {}, expected a string", sha->type_name())));
    }
    model.sha256 = sha->get<std::string>();
  }
  return model;
}

}  // namespace

Result<VisionModelConfig> parse_vision_model_config(std::string_view text) {
  auto parsed = common::parse_json_strict(text);
  if (!parsed) return fail(parsed.error());
  RecordReader reader(*parsed, "struct VisionModelConfig", text);
  if (auto s = reader.expect_object(); !s) return fail(s.error());
  VisionModelConfig config;
  auto allowlist = string_array(reader, "allowlist");
  if (!allowlist) return fail(allowlist.error());
  config.allowlist = std::move(*allowlist);
  if (const Json* models = reader.find("models")) {
    if (!models->is_array()) {
      return fail(reader.error(fmt::format("invalid type for `models`: {}, expected an array", models->type_name())));
    }
    // Models keep the order of the file, and ids are not compared: two entries with the same id
    // give two models.
    for (const auto& item : *models) {
      auto model = parse_model(item, text);
      if (!model) return fail(model.error());
      config.models.push_back(std::move(*model));
    }
  }
  return config;
}

}  // namespace pellora::supervisor
