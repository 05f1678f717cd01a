// Records may be written as a JSON object or as a JSON array of their values in key order.
#pragma once

#include <initializer_list>
#include <string_view>

#include "pellora/common/json_strict.h"

namespace pellora::kiosk {

// The record as an object: an object is returned as it is; an array becomes an object of its values
// under `keys` in order (values missing at the end are left out). More values than keys, or any other
// JSON type, fails with `reader`'s message.
common::Result<common::Json> record_as_object(const common::Json& value, std::initializer_list<std::string_view> keys,
                                              const common::RecordReader& reader);

}  // namespace pellora::kiosk
