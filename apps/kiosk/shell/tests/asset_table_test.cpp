/*
 * Checks how a request path becomes an answer: the path is resolved with fallbacks, the matching
 * Brotli stream is unpacked and a content type is chosen. The fixture packs a small set of files,
 * and the tests build an AssetTable over packed entries and pass it to serve_asset. Its body is
 * compared with table.lookup for the expected path, so path and content must come from the same
 * entry. The last two tests call percent_decode_path and content_type_for directly, without a
 * table.
 */
#include <gtest/gtest.h>

#include "pellora/kiosk/asset_table.h"
#include "pellora/kiosk/content_type.h"
#include "support/brotli_fixture.h"

namespace pellora::kiosk {
namespace {

using namespace std::string_literals;

const std::string kIndex = "<!doctype html><title>Pellora</title><div id=\"root\"></div>";
// The s suffix is needed because the literal contains NUL bytes. Built from a plain const char*,
// the string would end after the first 8 bytes and lose the IHDR part.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;

class AssetTableTest : public ::testing::Test {
 protected:
  AssetTableTest() {
    fixture_.add("/index.html", kIndex);
    fixture_.add("/assets/index-abc.js", "export const x = 1;");
    fixture_.add("/assets/index-abc.css", "body{color:red}");
    fixture_.add("/about.html", "<p>about</p>");
    fixture_.add("/docs/index.html", "<p>docs</p>");
    fixture_.add("/logo.png", kPng);
    fixture_.add("/icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    fixture_.add("/data.json", "{}");
    fixture_.add("/LICENSE", "text");
  }
  testing::FixtureAssets fixture_;
};

struct ServeCase {
  std::string request;
  std::string served;
  std::string type;
};

TEST_F(AssetTableTest, ResolvesRequestPathsWithFallbacks) {
  const AssetTable table(fixture_.assets());
  // Decoding comes before the lookup, so /index%2Ehtml finds /index.html. A path with no entry
  // tries the page forms, as /about gives /about.html and /docs/ gives /docs/index.html, and ends
  // at /index.html. /LICENSE has no extension and is therefore typed text/html.
  const ServeCase cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/assets/index-abc.js", "/assets/index-abc.js", "text/javascript"},
      {"/assets/index-abc.css", "/assets/index-abc.css", "text/css"},
      {"/about", "/about.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/parent/settings/system", "/index.html", "text/html"},
      {"/parents/audit", "/index.html", "text/html"},
      {"/assets/", "/index.html", "text/html"},
      {"/index%2Ehtml", "/index.html", "text/html"},
      {"/%FF%FE", "/index.html", "text/html"},
      {"/logo.png", "/logo.png", "image/png"},
      {"/icon.svg", "/icon.svg", "image/svg+xml"},
      {"/data.json", "/data.json", "application/json"},
      {"/LICENSE", "/LICENSE", "text/html"},
      // The type follows the requested path, not the page that answers for it.
      {"/assets/missing-chunk.js", "/index.html", "text/javascript"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto served = serve_asset(table, c.request);
    ASSERT_TRUE(served.has_value()) << served.error().text;
    EXPECT_EQ(served->served_path, c.served);
    EXPECT_EQ(served->content_type, c.type);
    EXPECT_EQ(served->body, *table.lookup(c.served));
  }
  // The loop compares two results from the same table, which could be wrong in the same way. This
  // line ties the body to the original text.
  EXPECT_EQ(serve_asset(table, "/")->body, kIndex);
}

// With no /index.html in the table, the last fallback has nothing to serve, so an unknown path
// becomes an error. Its text names the path without the leading slash.
TEST_F(AssetTableTest, TableWithoutPageFailsForUnknownPaths) {
  testing::FixtureAssets only_script;
  only_script.add("/app.js", "1");
  const AssetTable table(only_script.assets());
  EXPECT_TRUE(serve_asset(table, "/app.js").has_value());
  auto missing = serve_asset(table, "/nothing/here");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text, "asset not found: nothing/here");
}

TEST_F(AssetTableTest, DamagedOrMisSizedStreamsAreErrors) {
  testing::FixtureAssets bad;
  // The entry exists but its bytes are not a Brotli stream, so both serve_asset and lookup must
  // report an error.
  bad.add_packed("/index.html", "not brotli at all", 10);
  bad.add("/short.js", "abc");
  AssetTable table(bad.assets());
  EXPECT_FALSE(serve_asset(table, "/").has_value());
  EXPECT_FALSE(table.lookup("/index.html").has_value());

  // Works on a copy of the entry, whose stream unpacks to the 3 bytes of "abc". Recorded sizes of
  // 2 and 4 must both fail, so a stream that is too long is refused just like one that is too
  // short.
  PackedAsset wrong_size = *table.find("/short.js");
  wrong_size.unpacked_size = 2;
  EXPECT_FALSE(unpack_asset(wrong_size).has_value());
  wrong_size.unpacked_size = 4;
  EXPECT_FALSE(unpack_asset(wrong_size).has_value());
}

// %C3%A4 decodes to a valid two-byte UTF-8 character and is kept, while the lone byte from %FF
// becomes U+FFFD, written EF BF BD. A percent sign without two hex digits after it stays as it is,
// as in /100% and %4.
TEST(PercentDecodeTest, DecodesAndReplacesInvalidUtf8) {
  EXPECT_EQ(percent_decode_path("/a%20b"), "/a b");
  EXPECT_EQ(percent_decode_path("/%C3%A4"), "/\xC3\xA4");
  EXPECT_EQ(percent_decode_path("/%FF"), "/\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode_path("/100%"), "/100%");
  EXPECT_EQ(percent_decode_path("/%zz%4"), "/%zz%4");
}

TEST(ContentTypeTest, SniffsBinaryFormatsAndFallsBackToThePath) {
  struct Case {
    std::string path;
    std::string bytes;
    std::string type;
  };
  // Recognised bytes win over the extension, so JPEG bytes under /a.js give image/jpeg, but .svg
  // is an exception and keeps its type even with PNG bytes. Extensions match in any case, as .MJS
  // shows, and the dot in /dir.d/route belongs to a directory, so it does not count as one.
  const Case cases[] = {
      {"/a.bin", kPng, "image/png"},
      {"/a.js", "\xff\xd8\xff\xe0"s, "image/jpeg"},
      {"/font.woff2", "wOF2\0\1"s, "font/woff2"},
      {"/favicon.ico", "\0\0\1\0\1\0"s, "image/vnd.microsoft.icon"},
      {"/x.wasm", "\0asm\1\0\0\0"s, "application/wasm"},
      {"/pic.svg", kPng, "image/svg+xml"},
      {"/a.MJS", "x", "text/javascript"},
      {"/table.csv", "a,b", "text/csv"},
      {"/notes.txt", "hi", "text/plain"},
      {"/route", "hi", "text/html"},
      {"/dir.d/route", "hi", "text/html"},
      {"/file.unknown", "hi", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(content_type_for(c.path, c.bytes), c.type);
  }
}

}  // namespace
}  // namespace pellora::kiosk
