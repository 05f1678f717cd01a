// Strict JSON reading for records: one value, nothing but JSON white space around it, no byte-order
// mark, no key given twice. Every error message ends with "at line L column C" (both from 1).
// Every reader here refuses nesting deeper than kMaxJsonDepth, and dump_json refuses to write it, so
// no tree is ever walked deeper than that (the library's writer recurses once per level).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "pellora/common/error.h"

namespace pellora::common {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 0;
};

// Line and column of the byte at `offset` (the column counts bytes, from 1).
TextPosition position_at(std::string_view text, std::size_t offset);

// The deepest nesting of arrays and objects (the outermost one counts as 1) that is read or written.
inline constexpr std::size_t kMaxJsonDepth = 64;

// What the reader does with a key given twice in one object.
enum class DuplicateKeys { Refuse, LastWins };

// Parses `text` strictly. Fails with a Json error naming the fault and its position; every fault of
// the text (a number too large to hold included) is such an error, never an exception.
Result<Json> parse_json_strict(std::string_view text, DuplicateKeys duplicates = DuplicateKeys::Refuse);

// Parses `text` the library's usual way (a leading byte-order mark is skipped, a key given twice keeps
// its last value) within the depth limit. Fails with a Json error naming the fault and its position.
Result<Json> parse_json_lenient(std::string_view text);

// True when no array or object in `value` lies deeper than `max_depth`. Walks without recursion.
template <typename BasicJson>
bool json_depth_within(const BasicJson& value, std::size_t max_depth = kMaxJsonDepth) {
  std::vector<std::pair<const BasicJson*, std::size_t>> pending{{&value, 1}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    if (depth > max_depth) return false;
    for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return true;
}

// The value's text as the library writes it (`indent` < 0: compact), with invalid UTF-8 handled as
// `on_invalid_utf8` says. Json error for a tree deeper than kMaxJsonDepth or text the writer refuses.
template <typename BasicJson>
Result<std::string> dump_json(
    const BasicJson& value, int indent = -1,
    typename BasicJson::error_handler_t on_invalid_utf8 = BasicJson::error_handler_t::strict) {
  if (!json_depth_within(value)) {
    return fail(Error::json(fmt::format("JSON value nested deeper than {} levels", kMaxJsonDepth)));
  }
  try {
    return value.dump(indent, ' ', false, on_invalid_utf8);
  } catch (const std::exception& ex) {
    return fail(Error::json(ex.what()));
  }
}

// Reads named fields of one parsed record and builds messages in one form:
// "{record}: {what} at line L column C", where the position is the end of the record's text.
class RecordReader {
 public:
  // `record` names the record in messages; `text` is the whole text the object was parsed from.
  RecordReader(const Json& object, std::string_view record, std::string_view text);
  // Like the above, and also accepts the record written as a JSON array of its values in the order of
  // `field_order`: a value missing at the end counts as an absent key (see expect_record).
  RecordReader(const Json& value, std::string_view record, std::string_view text, std::vector<std::string> field_order);

  // Fails unless the parsed value is a JSON object.
  Status expect_object() const;
  // Fails unless the value is an object, or (with a field order) an array of at most as many values as
  // there are fields. Messages name the record as "struct {record}".
  Status expect_record() const;

  Result<std::string> required_string(std::string_view key) const;
  // Absent and null both give nullopt.
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<bool> required_bool(std::string_view key) const;
  Result<std::optional<bool>> optional_bool(std::string_view key) const;
  Result<std::uint64_t> required_u64(std::string_view key) const;
  Result<std::optional<std::uint64_t>> optional_u64(std::string_view key) const;
  // Absent gives `fallback`; null is a wrong type, as for any other non-string value.
  Result<std::string> string_or(std::string_view key, std::string_view fallback) const;
  // Absent gives `fallback`; null is a wrong type.
  Result<bool> bool_or(std::string_view key, bool fallback) const;
  // The raw value, or nullptr when the key is absent (in the array form: past the last value).
  const Json* find(std::string_view key) const;

  Error error(std::string_view what) const;

 private:
  const Json& object_;
  std::string record_;
  std::vector<std::string> field_order_;
  TextPosition end_;
};

}  // namespace pellora::common
