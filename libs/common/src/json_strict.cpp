/*
 * Parses JSON into a DOM with a nesting limit, optional refusal of duplicate keys, and faults
 * placed by line and column. The parse functions feed the text through TrackingIterator to
 * nlohmann's SAX parser, whose events DomBuilder assembles into a tree; when a callback stops the
 * parse, the builder's recorded reason is turned into the message. RecordReader then reads typed
 * fields out of a parsed value. Its faults carry no exact place, so they are reported at the end
 * of the record's text.
 */
#include "pellora/common/json_strict.h"

#include <iterator>
#include <vector>

#include <fmt/format.h>

namespace pellora::common {
namespace {

// A char iterator that reports how far the JSON lexer has read, so that faults found in SAX
// callbacks (which carry no position) can still be placed.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator() = default;
  // The parser works on copies of the iterator, so progress is kept outside them through a shared
  // pointer. The end iterator passes null and records nothing.
  TrackingIterator(const char* p, const char** high_water) : p_(p), high_water_(high_water) {}
  reference operator*() const { return *p_; }
  TrackingIterator& operator++() {
    ++p_;
    if (high_water_ && p_ > *high_water_) *high_water_ = p_;
    return *this;
  }
  TrackingIterator operator++(int) {
    auto copy = *this;
    ++*this;
    return copy;
  }
  // Compares the position only, so the tracking first iterator can meet the untracked last one.
  bool operator==(const TrackingIterator& o) const { return p_ == o.p_; }

 private:
  const char* p_ = nullptr;
  const char** high_water_ = nullptr;
};

// Builds the DOM like nlohmann's own SAX DOM parser, but refuses nesting deeper than the limit and,
// when asked, a key given twice.
class DomBuilder {
 public:
  DomBuilder(Json& root, bool refuse_duplicates) : root_(root), refuse_duplicates_(refuse_duplicates) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return put(Json(v)); }
  bool string(std::string& v) { return put(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Json::object()); }
  // Checks for a duplicate before its value is read, so the high-water mark is still near the key
  // when the parse stops.
  bool key(std::string& k) {
    Json& obj = *stack_.back();
    if (refuse_duplicates_ && obj.contains(k)) {
      duplicate_key_ = k;
      return false;
    }
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  // Only records the fault and stops; parse_json_with builds the final message, since it has the
  // text needed for line and column.
  bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& ex) {
    error_byte_ = byte;
    error_text_ = ex.what();
    return false;
  }

  bool too_deep() const { return too_deep_; }
  const std::optional<std::string>& duplicate_key() const { return duplicate_key_; }
  const std::optional<std::size_t>& error_byte() const { return error_byte_; }
  const std::string& error_text() const { return error_text_; }

 private:
  bool open(Json container) {
    // Counts the containers already open. If the limit were 2, [[1]] would pass and the third
    // bracket of [[[ would be refused; scalars add no depth.
    if (stack_.size() >= kMaxJsonDepth) {
      too_deep_ = true;
      return false;
    }
    put(std::move(container));
    // Relies on put having just set last_ to the stored container, not to the moved-from argument.
    stack_.push_back(last_);
    return true;
  }

  bool put(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      last_ = &root_;
    } else if (stack_.back()->is_object()) {
      // Reuses the slot of an existing key, so when duplicates are allowed the last value wins.
      Json& slot = (*stack_.back())[pending_key_];
      slot = std::move(value);
      last_ = &slot;
    } else {
      stack_.back()->push_back(std::move(value));
      last_ = &stack_.back()->back();
    }
    return true;
  }

  Json& root_;
  bool refuse_duplicates_;
  bool too_deep_ = false;
  // Open containers, outermost first. The pointers stay valid because only the innermost container
  // is added to; a parent array cannot grow, and so move its elements, until the child is popped.
  std::vector<Json*> stack_;
  Json* last_ = nullptr;
  std::string pending_key_;
  std::optional<std::string> duplicate_key_;
  std::optional<std::size_t> error_byte_;
  std::string error_text_;
};

// nlohmann's messages look like "[json.exception.parse_error.101] parse error at line 1, column 5:
// syntax error while parsing value - ..."; keep only the part after the position.
std::string short_parse_message(const std::string& what) {
  auto colon = what.find(": ");
  if (colon == std::string::npos) return what;
  return what.substr(colon + 2);
}

std::string at(std::string_view text, std::size_t offset) {
  auto pos = position_at(text, offset);
  return fmt::format("at line {} column {}", pos.line, pos.column);
}

}  // namespace

TextPosition position_at(std::string_view text, std::size_t offset) {
  TextPosition pos{1, 0};
  if (offset > text.size()) offset = text.size();
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++pos.line;
      pos.column = 0;
    } else {
      ++pos.column;
    }
  }
  // Just after a newline, or at offset 0, no byte of the line has been consumed; column 1 then
  // names the next byte. At the end of the text there is none, and column 0 stays.
  if (pos.column == 0 && offset < text.size()) pos.column = 1;
  return pos;
}

namespace {

Result<Json> parse_json_with(std::string_view text, bool refuse_duplicates) {
  Json root;
  DomBuilder builder(root, refuse_duplicates);
  const char* high_water = text.data();
  TrackingIterator first(text.data(), &high_water);
  TrackingIterator last(text.data() + text.size(), nullptr);
  bool ok = false;
  try {
    // The final true makes the parser refuse anything but white space after the first value.
    ok = Json::sax_parse(first, last, &builder, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception& ex) {
    return fail(Error::json(fmt::format("{} {}", short_parse_message(ex.what()),
                                        at(text, static_cast<std::size_t>(high_water - text.data())))));
  }
  if (ok) return root;
  std::size_t consumed = static_cast<std::size_t>(high_water - text.data());
  // A callback that returns false ends the parse without a parse_error event, so these two reasons
  // are looked up before the byte position and use the high-water mark.
  if (builder.too_deep()) {
    return fail(Error::json(fmt::format("nested deeper than {} levels {}", kMaxJsonDepth, at(text, consumed))));
  }
  if (builder.duplicate_key()) {
    return fail(Error::json(fmt::format("duplicate field `{}` {}", *builder.duplicate_key(), at(text, consumed))));
  }
  if (builder.error_byte()) {
    // nlohmann counts the byte position from 1; it points at the offending character.
    std::size_t byte = *builder.error_byte();
    std::size_t offset = byte == 0 ? 0 : byte - 1;
    // The added 1 counts the offending byte as consumed: byte 5 on the first line becomes offset
    // 4, then column 5. An error past the end is clamped by position_at.
    auto pos = position_at(text, offset + 1);
    return fail(Error::json(
        fmt::format("{} at line {} column {}", short_parse_message(builder.error_text()), pos.line, pos.column)));
  }
  return fail(Error::json(fmt::format("invalid JSON {}", at(text, consumed))));
}

}  // namespace

Result<Json> parse_json_strict(std::string_view text, DuplicateKeys duplicates) {
  // nlohmann skips a UTF-8 byte-order mark by itself, so strict parsing has to refuse it
  // beforehand; the lenient variant leaves it to the library.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF) {
    return fail(Error::json("unexpected byte-order mark at line 1 column 1"));
  }
  return parse_json_with(text, duplicates == DuplicateKeys::Refuse);
}

// Lenient about duplicates and the byte-order mark only; the depth limit and the ban on trailing
// content still hold.
Result<Json> parse_json_lenient(std::string_view text) { return parse_json_with(text, false); }

RecordReader::RecordReader(const Json& object, std::string_view record, std::string_view text)
    : object_(object), record_(record) {
  // Field-level faults are placed at the end of the record's text, after trailing white space.
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == '\t')) {
    --end;
  }
  end_ = position_at(text, end);
}

// A field order lets a record also be written as an array. With the order id, name, the array
// ["x","y"] yields "y" for name.
RecordReader::RecordReader(const Json& value, std::string_view record, std::string_view text,
                           std::vector<std::string> field_order)
    : RecordReader(value, record, text) {
  field_order_ = std::move(field_order);
}

Status RecordReader::expect_record() const {
  if (object_.is_object()) return {};
  if (object_.is_array() && !field_order_.empty()) {
    // Only surplus elements are an error here. A shorter array passes, and its missing tail fields
    // are treated as absent by find.
    if (object_.size() > field_order_.size()) {
      return fail(error(fmt::format("invalid length {}, expected struct {} with {} elements", object_.size(), record_,
                                    field_order_.size())));
    }
    return {};
  }
  return fail(error(fmt::format("invalid type: {}, expected struct {}", object_.type_name(), record_)));
}

Result<std::string> RecordReader::string_or(std::string_view key, std::string_view fallback) const {
  // The fallback covers an absent key only; an explicit null is found and fails as a type error in
  // required_string.
  if (!find(key)) return std::string(fallback);
  return required_string(key);
}

Result<bool> RecordReader::bool_or(std::string_view key, bool fallback) const {
  if (!find(key)) return fallback;
  return required_bool(key);
}

Error RecordReader::error(std::string_view what) const {
  return Error::json(fmt::format("{}: {} at line {} column {}", record_, what, end_.line, end_.column));
}

// Stricter than expect_record: an array is refused even when a field order was given.
Status RecordReader::expect_object() const {
  if (!object_.is_object()) return fail(error(fmt::format("expected a JSON object, found {}", object_.type_name())));
  return {};
}

// Returns null for an absent key, whereas a JSON null gives a pointer to a null value. Callers
// depend on that difference, and the pointer refers into the record's own JSON.
const Json* RecordReader::find(std::string_view key) const {
  if (object_.is_array() && !field_order_.empty()) {
    for (std::size_t i = 0; i < field_order_.size() && i < object_.size(); ++i) {
      if (field_order_[i] == key) return &object_[i];
    }
    return nullptr;
  }
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

Result<std::string> RecordReader::required_string(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return fail(error(fmt::format("missing field `{}`", key)));
  if (!v->is_string())
    return fail(error(fmt::format("invalid type for `{}`: {}, expected a string", key, v->type_name())));
  return v->get<std::string>();
}

Result<std::optional<std::string>> RecordReader::optional_string(std::string_view key) const {
  const Json* v = find(key);
  // Absent and null both mean no value, but a value of the wrong type is still an error.
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string())
    return fail(error(fmt::format("invalid type for `{}`: {}, expected a string", key, v->type_name())));
  return std::optional<std::string>{v->get<std::string>()};
}

Result<bool> RecordReader::required_bool(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return fail(error(fmt::format("missing field `{}`", key)));
  if (!v->is_boolean())
    return fail(error(fmt::format("invalid type for `{}`: {}, expected a boolean", key, v->type_name())));
  return v->get<bool>();
}

Result<std::optional<bool>> RecordReader::optional_bool(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean())
    return fail(error(fmt::format("invalid type for `{}`: {}, expected a boolean", key, v->type_name())));
  return std::optional<bool>{v->get<bool>()};
}

Result<std::uint64_t> RecordReader::required_u64(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return fail(error(fmt::format("missing field `{}`", key)));
  // Unsigned values are accepted first, so those above INT64_MAX never reach the signed
  // conversion. A signed value passes when not negative; -5 is refused, and so is 3.0, which is a
  // float.
  if (!v->is_number_unsigned() && !(v->is_number_integer() && v->get<std::int64_t>() >= 0)) {
    return fail(error(fmt::format("invalid type for `{}`: {}, expected an unsigned integer", key, v->type_name())));
  }
  return v->get<std::uint64_t>();
}

Result<std::optional<std::uint64_t>> RecordReader::optional_u64(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<std::uint64_t>{};
  auto r = required_u64(key);
  if (!r) return fail(r.error());
  return std::optional<std::uint64_t>{*r};
}

}  // namespace pellora::common
