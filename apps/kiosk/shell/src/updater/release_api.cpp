/*
 * Turns the configured release address into a parsed release and helps callers pick its version
 * and archive. The address is split into owner and repository under a fixed shape, the request
 * settings are built from the configuration, and the answer is read strictly field by field into
 * plain records. Errors are handed up as results at the first step that fails, so a caller never
 * gets a half-filled release. No state is kept between calls.
 */
#include "updater/release_api.h"

#include <fmt/format.h>

#include "pellora/common/json_strict.h"
#include "pellora/common/utf8.h"

namespace pellora::kiosk::updater {
namespace {

// Empty pieces are kept, so the result has at least one part and a closing slash shows up as an
// empty last one: "a/b/releases/latest/" gives five parts, "a/b/releases/latest" four. The views
// point into the caller's text.
std::vector<std::string_view> split_slash(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto slash = text.find('/');
    parts.push_back(text.substr(0, slash));
    if (slash == std::string_view::npos) return parts;
    text.remove_prefix(slash + 1);
  }
}

// The release service's account and repository names: ASCII letters, digits, "-", "_" and ".", but
// not "." or ".." alone (those would climb in the address's path).
bool is_repository_name(std::string_view name) {
  // An empty name would pass this test, so parse_release_api_url rejects empty parts before it
  // asks.
  if (name == "." || name == "..") return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

Result<GitHubAsset> read_asset(const common::Json& value, std::string_view text) {
  common::RecordReader r(value, "GitHubAsset", text);
  if (auto s = r.expect_record(); !s) return common::fail(s.error());
  auto id = r.required_u64("id");
  if (!id) return common::fail(id.error());
  auto name = r.required_string("name");
  if (!name) return common::fail(name.error());
  auto size = r.required_u64("size");
  if (!size) return common::fail(size.error());
  return GitHubAsset{*id, std::move(*name), *size};
}

}  // namespace

Result<RepositoryRef> parse_release_api_url(std::string_view url, std::string_view api_base) {
  // The prefix ends in a slash after "repos", so a longer host or path that merely begins with the
  // base does not match.
  const std::string prefix = fmt::format("{}/repos/", api_base);
  if (url.size() < prefix.size() || url.substr(0, prefix.size()) != prefix) {
    return common::fail(Error::message("release URL must use GitHub REST API"));
  }
  auto parts = split_slash(url.substr(prefix.size()));
  // Nothing may follow "latest" but one closing "/": the address carries the token, and owner and
  // repository also form the asset addresses, so neither may lead to another path of the service.
  const bool closing_slash = parts.size() == 5 && parts[4].empty();
  // The size test comes first because it guards the indexing after it. A query stays attached to
  // its part, so "latest?x=1" is not equal to "latest" and is refused.
  if (parts.size() < 4 || parts[2] != "releases" || parts[3] != "latest" || (parts.size() > 4 && !closing_slash)) {
    return common::fail(Error::message("release URL must end with /repos/{owner}/{repo}/releases/latest"));
  }
  if (parts[0].empty() || parts[1].empty()) return common::fail(Error::message("release URL owner/repo missing"));
  if (!is_repository_name(parts[0]) || !is_repository_name(parts[1])) {
    return common::fail(Error::message("release URL owner/repo invalid"));
  }
  return RepositoryRef{std::string(parts[0]), std::string(parts[1])};
}

Status validate_release_api_url(const UpdaterContext& app, std::string_view url) {
  auto r = parse_release_api_url(url, app.api_base);
  if (!r) return common::fail(r.error());
  return {};
}

Result<common::HttpOptions> build_update_client(const UpdateConfig& config) {
  common::HttpOptions o;
  o.timeout = std::chrono::seconds(30);
  o.user_agent = std::string(kUserAgent);
  if (!common::is_blank(config.githubToken)) {
    // Read as unsigned so that bytes from 0x80 up are not taken for negative values below 0x20; a
    // line break in the token would end the header line early.
    for (unsigned char c : config.githubToken) {
      if (c < 0x20 || c == 0x7F) return common::fail(Error::message("github token holds a control character"));
    }
    o.origin_headers.push_back("Authorization: Bearer " + config.githubToken);
  }
  o.check_redirect = [from_https = config.releaseApiUrl.starts_with("https://")](std::string_view next) -> Status {
    if (from_https && !next.starts_with("https://")) {
      return common::fail(Error::http(fmt::format("redirect to an insecure address refused ({})", next)));
    }
    return {};
  };
  return o;
}

Result<GitHubRelease> parse_github_release(std::string_view text) {
  auto v = common::parse_json_strict(text);
  if (!v) return common::fail(v.error());
  common::RecordReader r(*v, "GitHubRelease", text);
  if (auto s = r.expect_record(); !s) return common::fail(s.error());
  GitHubRelease release;
  auto tag = r.required_string("tag_name");
  if (!tag) return common::fail(tag.error());
  release.tag_name = std::move(*tag);
  auto name = r.optional_string("name");
  if (!name) return common::fail(name.error());
  release.name = std::move(*name);
  auto body = r.optional_string("body");
  if (!body) return common::fail(body.error());
  release.body = std::move(*body);
  auto draft = r.required_bool("draft");
  if (!draft) return common::fail(draft.error());
  release.draft = *draft;
  auto pre = r.required_bool("prerelease");
  if (!pre) return common::fail(pre.error());
  release.prerelease = *pre;
  // An empty list is a valid release without assets, but a missing key or a null is an error. One
  // malformed asset fails the whole release instead of being skipped.
  const common::Json* assets = r.find("assets");
  if (!assets) return common::fail(r.error("missing field `assets`"));
  if (!assets->is_array()) {
    return common::fail(
        r.error(fmt::format("invalid type for `assets`: {}, expected a sequence", assets->type_name())));
  }
  for (const auto& a : *assets) {
    auto asset = read_asset(a, text);
    if (!asset) return common::fail(asset.error());
    release.assets.push_back(std::move(*asset));
  }
  return release;
}

// Sends the request to the address exactly as stored, without testing its shape; check_update runs
// validate_release_api_url before calling this.
Result<GitHubRelease> fetch_latest_release(const UpdateConfig& config) {
  auto options = build_update_client(config);
  if (!options) return common::fail(options.error());
  auto response = common::http_get(config.releaseApiUrl, *options);
  if (!response) return common::fail(response.error());
  auto release = parse_github_release(response->body);
  if (!release) return common::fail(Error::http(fmt::format("error decoding response body: {}", release.error().text)));
  return release;
}

// "v1.4.0" and "vv1.4.0" both give "1.4.0", "V1.4.0" stays as it is, and "v" alone gives an empty
// text.
std::string version_from_tag(std::string_view tag) {
  while (!tag.empty() && tag.front() == 'v') tag.remove_prefix(1);
  return std::string(tag);
}

// The suffix test keeps out companions such as a ".zip.sha256" file, which also carry the marker.
// The pointer leads into release.assets and holds only while that list is neither changed nor
// destroyed; nullptr means no match.
const GitHubAsset* find_suite_asset(const GitHubRelease& release) {
  for (const auto& a : release.assets) {
    if (a.name.find(kSuiteMarker) != std::string::npos && a.name.ends_with(kSuiteSuffix)) return &a;
  }
  return nullptr;
}

}  // namespace pellora::kiosk::updater
