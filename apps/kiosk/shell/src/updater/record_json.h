// Writing records as JSON: an absent optional value is written as null, never left out.
#pragma once

#include <optional>

#include "pellora/common/json_strict.h"

namespace pellora::kiosk::updater {

template <typename T>
common::OrderedJson nullable(const std::optional<T>& value) {
  return value ? common::OrderedJson(*value) : common::OrderedJson(nullptr);
}

}  // namespace pellora::kiosk::updater
