/*
 * Checks the JSON readers and the writer: what strict and lenient parsing accept, how errors name
 * their place, how records are read field by field, and where nesting stops. A RecordReader works
 * on a value that is already parsed and also takes the source text, which its messages need for
 * line and column. The depth tests use input far beyond the limit, so code that recursed once per
 * level would run out of stack instead of returning an error.
 */
#include "pellora/common/json_strict.h"

#include <gtest/gtest.h>

using namespace pellora::common;

TEST(ParseJsonStrict, AcceptsOneValueWithJsonWhiteSpace) {
  auto v = parse_json_strict(" \r\n\t{\"a\": [1, {\"b\": null}]}\n ");
  ASSERT_TRUE(v.has_value()) << v.error().text;
  EXPECT_EQ((*v)["a"][1]["b"], nullptr);
}

TEST(ParseJsonStrict, RefusalsCarryLineAndColumn) {
  struct Case {
    const char* text;
    const char* needle;
  } cases[] = {
      {"\xEF\xBB\xBF{}", "byte-order mark at line 1 column 1"},
      {"{\"a\": 1,\n \"a\": 2}", "duplicate field `a` at line 2"},
      {"{\"o\": {\"k\": 1, \"k\": 1}}", "duplicate field `k` at line 1"},
      {"{} x", "at line 1 column"},
      {"{\"a\":\n\n  tru}", "at line 3"},
      {"", "at line 1"},
      {"[0,\n -1e400]", "at line 2 column 7"},
  };
  for (const auto& c : cases) {
    auto v = parse_json_strict(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(v.error().kind, ErrorKind::Json);
    // Looks for a part of the message only, so the wording around it may change.
    EXPECT_NE(v.error().text.find(c.needle), std::string::npos) << c.text << " -> " << v.error().text;
  }
}

TEST(ParseJsonStrict, LastKeyWinsWhenAskedFor) {
  auto v = parse_json_strict(R"({"a":1,"o":{"k":1,"k":{"x":2}},"a":3})", DuplicateKeys::LastWins);
  ASSERT_TRUE(v.has_value()) << v.error().text;
  // The later value replaces the earlier one as a whole, at the top level (1 becomes 3) and inside
  // "o" (1 becomes an object).
  EXPECT_EQ(v->dump(), R"({"a":3,"o":{"k":{"x":2}}})");
}

// Duplicates are judged per object, so key names seen in one object must not carry over to the
// next.
TEST(ParseJsonStrict, SameKeyInSiblingObjectsIsFine) {
  EXPECT_TRUE(parse_json_strict(R"([{"a":1},{"a":2}])").has_value());
}

TEST(RecordReader, FieldErrorsNameRecordKeyAndPosition) {
  std::string text = "{\n  \"currentVersion\": 5\n}\n";
  auto v = parse_json_strict(text);
  ASSERT_TRUE(v);
  RecordReader r(*v, "CurrentInstall", text);
  auto s = r.required_string("currentVersion");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text,
            "CurrentInstall: invalid type for `currentVersion`: number, expected a string at line 3 column 1");
  auto missing = r.required_string("other");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text.find("missing field `other`"), std::string::npos);
  // An absent optional field is a success that holds an empty optional, so the two layers are
  // checked one after the other.
  auto opt = r.optional_string("absent");
  ASSERT_TRUE(opt);
  EXPECT_FALSE(opt->has_value());
}

// A record may also be written as an array whose elements are matched to fields by position.
// Missing trailing elements take their defaults, but an explicit null is an error and not a
// default. Extra keys in an object are ignored, while extra array elements are refused. Columns
// point at the last character of the record: for ["n", true, "x", 4] that is the bracket at column
// 19.
TEST(RecordReader, ArrayFormAndStrictDefaults) {
  // Gives the array positions their names: element 0 is name, 1 is flag, 2 is note.
  const std::vector<std::string> order{"name", "flag", "note"};
  struct Case {
    const char* text;
    const char* error;  // nullptr: reads
    const char* name;
    bool flag;
  } cases[] = {
      {R"(["n"])", nullptr, "n", true},
      {R"(["n", false, "x"])", nullptr, "n", false},
      {R"({"flag": false, "name": "n", "extra": 1})", nullptr, "n", false},
      {R"([])", "Rec: missing field `name` at line 1 column 2", nullptr, false},
      {R"(["n", true, "x", 4])", "Rec: invalid length 4, expected struct Rec with 3 elements at line 1 column 19",
       nullptr, false},
      {R"({"name": "n", "flag": null})", "Rec: invalid type for `flag`: null, expected a boolean at line 1 column 27",
       nullptr, false},
      {R"("n")", "Rec: invalid type: string, expected struct Rec at line 1 column 3", nullptr, false},
  };
  for (const auto& c : cases) {
    auto v = parse_json_strict(c.text);
    ASSERT_TRUE(v) << c.text;
    RecordReader r(*v, "Rec", c.text, order);
    // Reads in a fixed order and stops at the first failure, so the expected text of a row is that
    // of the first error met.
    auto read = [&]() -> Result<std::pair<std::string, bool>> {
      if (auto s = r.expect_record(); !s) return fail(s.error());
      auto name = r.required_string("name");
      if (!name) return fail(name.error());
      auto flag = r.bool_or("flag", true);
      if (!flag) return fail(flag.error());
      auto note = r.string_or("note", "");
      if (!note) return fail(note.error());
      return std::pair{*name, *flag};
    };
    auto got = read();
    if (c.error) {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error().text, c.error);
    } else {
      ASSERT_TRUE(got) << c.text << ": " << got.error().text;
      // Compared only on success, because name is null in the rows that expect an error.
      EXPECT_EQ(got->first, c.name);
      EXPECT_EQ(got->second, c.flag);
    }
  }
}

namespace {
// A depth of 2 gives "[[]]": the innermost array is empty and counts as a level.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
}  // namespace

// The limit itself still reads and one level more does not. Objects count like arrays: the third
// text has kMaxJsonDepth arrays with one object inside, which is one level too many.
TEST(JsonDepth, EveryReaderStopsAtTheLimitWithoutRecursing) {
  struct Case {
    std::string text;
    bool reads;
  } cases[] = {
      {nested_arrays(kMaxJsonDepth), true},
      {nested_arrays(kMaxJsonDepth + 1), false},
      {std::string(kMaxJsonDepth, '[') + "{\"a\":1}" + std::string(kMaxJsonDepth, ']'), false},
      // About 200 KB of nesting: a recursive writer or reader would run out of stack.
      {std::string(100000, '[') + std::string(100000, ']'), false},
      {[] {
         // These objects are never closed, yet the expected error is the depth one, so the limit
         // has to act before the end of the text is reached.
         std::string open;
         for (int i = 0; i < 100000; ++i) open += "{\"a\":";
         return open;
       }(),
       false},
  };
  for (const auto& c : cases) {
    using Parse = Result<Json> (*)(std::string_view);
    // The wrapper is needed because parse_json_strict has a second parameter with a default value,
    // and its address does not fit a pointer to a function of one argument.
    const Parse strict = [](std::string_view text) { return parse_json_strict(text); };
    for (Parse parse : {strict, &parse_json_lenient}) {
      auto v = parse(c.text);
      ASSERT_EQ(v.has_value(), c.reads) << c.text.substr(0, 80);
      if (!v) {
        EXPECT_EQ(v.error().kind, ErrorKind::Json);
        EXPECT_NE(v.error().text.find("nested deeper than 64 levels at line 1"), std::string::npos) << v.error().text;
      }
    }
  }
}

// Lenient means that a leading byte-order mark is skipped and the last duplicate key wins. Broken
// literals and text after the value are still refused.
TEST(JsonDepth, LenientReaderKeepsTheLibraryRules) {
  auto v = parse_json_lenient("\xEF\xBB\xBF{\"a\": 1, \"a\": 2}");
  ASSERT_TRUE(v) << v.error().text;
  EXPECT_EQ((*v)["a"], 2);
  EXPECT_FALSE(parse_json_lenient("{\"a\": tru}"));
  EXPECT_FALSE(parse_json_lenient("{} x"));
}

TEST(JsonDepth, DeepTreesAreNeverWritten) {
  // Built in memory because the parsers would refuse such a text. Each step adds an empty array to
  // the innermost one and moves into it; the outer arrays are not touched again, so the pointer
  // stays valid.
  Json deep = Json::array();
  Json* inner = &deep;
  for (int i = 0; i < 100000; ++i) {
    inner->push_back(Json::array());
    inner = &inner->back();
  }
  EXPECT_FALSE(json_depth_within(deep));
  auto text = dump_json(deep);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text, "JSON value nested deeper than 64 levels");

  Json shallow = Json::parse(nested_arrays(kMaxJsonDepth));
  EXPECT_TRUE(json_depth_within(shallow));
  EXPECT_TRUE(dump_json(shallow));
  // The writer's own refusals come back as errors too.
  auto bad = dump_json(Json("\xFF"));
  // A lone 0xFF byte is not valid UTF-8, so the string cannot be written as JSON.
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, ErrorKind::Json);
}
