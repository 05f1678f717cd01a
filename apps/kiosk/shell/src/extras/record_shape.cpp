/*
 * Brings a record written as an array into object form, so that callers read both forms by key.
 */
#include "record_shape.h"

namespace pellora::kiosk {

common::Result<common::Json> record_as_object(const common::Json& value, std::initializer_list<std::string_view> keys,
                                              const common::RecordReader& reader) {
  if (value.is_object()) return value;
  if (!value.is_array()) {
    return common::fail(reader.error(fmt::format("invalid type: {}, expected a JSON object", value.type_name())));
  }
  if (value.size() > keys.size()) {
    return common::fail(
        reader.error(fmt::format("invalid length {}, expected {} elements", value.size(), keys.size())));
  }
  common::Json object = common::Json::object();
  auto key = keys.begin();
  // The length check above keeps `key` in range. With the keys currentVersion and previousVersion,
  // ["2.0.0"] becomes {"currentVersion": "2.0.0"}.
  for (const auto& item : value) object[std::string(*key++)] = item;
  return object;
}

}  // namespace pellora::kiosk
