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
  };
  for (const auto& c : cases) {
    auto v = parse_json_strict(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(v.error().kind, ErrorKind::Json);
    EXPECT_NE(v.error().text.find(c.needle), std::string::npos) << c.text << " -> " << v.error().text;
  }
}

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
  auto opt = r.optional_string("absent");
  ASSERT_TRUE(opt);
  EXPECT_FALSE(opt->has_value());
}
