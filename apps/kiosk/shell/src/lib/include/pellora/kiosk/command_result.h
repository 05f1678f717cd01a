// What a native command body gives back: its result record, or one error text.
#pragma once

#include <expected>
#include <string>

#include "pellora/common/json_strict.h"

namespace pellora::kiosk {

// Success: the record (keys in declared order, absent optional values as null; null for commands
// without a value). Failure: the whole error text; there are no error codes.
using CommandResult = std::expected<common::OrderedJson, std::string>;

inline std::unexpected<std::string> command_error(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace pellora::kiosk
