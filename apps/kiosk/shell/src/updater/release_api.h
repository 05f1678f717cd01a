// The release service: the release address test, the updater's HTTP settings and the latest release.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/http_client.h"
#include "updater/context.h"
#include "updater/update_config.h"

namespace pellora::kiosk::updater {

inline constexpr std::string_view kSuiteMarker = "windows-x86_64";
inline constexpr std::string_view kSuiteSuffix = ".zip";
inline constexpr std::string_view kUserAgent = "pellora-updater";

struct GitHubAsset {
  std::uint64_t id = 0;
  std::string name;
  std::uint64_t size = 0;
};

struct GitHubRelease {
  std::string tag_name;
  std::optional<std::string> name;
  std::optional<std::string> body;
  bool draft = false;
  bool prerelease = false;
  std::vector<GitHubAsset> assets;
};

struct RepositoryRef {
  std::string owner;
  std::string repo;
};

// Tests that `url` is exactly "<api base>/repos/{owner}/{repo}/releases/latest", with at most one
// closing "/", and gives owner and repository (letters, digits, "-", "_", "."; not "." or "..").
// Pure. Errors: "release URL must use GitHub REST API", "release URL must end with
// /repos/{owner}/{repo}/releases/latest", "release URL owner/repo missing", "release URL owner/repo
// invalid".
Result<RepositoryRef> parse_release_api_url(std::string_view url, std::string_view api_base);
Status validate_release_api_url(const UpdaterContext& app, std::string_view url);

// The request settings of every updater request: user agent "pellora-updater", 30 s waits, and a
// bearer token when the configured one is not blank. The token goes only to the release address's
// own origin (a redirect elsewhere drops it), and an https address never redirects to plain http.
// Fails for a token that would break the request header (the token itself is never in the text).
Result<common::HttpOptions> build_update_client(const UpdateConfig& config);

// Reads the service's answer. Errors are the JSON reader's texts.
Result<GitHubRelease> parse_github_release(std::string_view text);

// GETs the stored release address. HTTP client errors pass on; a body that does not parse gives
// "error decoding response body: " and the reader's text.
Result<GitHubRelease> fetch_latest_release(const UpdateConfig& config);

// The tag with every leading lower-case "v" removed.
std::string version_from_tag(std::string_view tag);

// The first asset whose name contains "windows-x86_64" and ends with ".zip" (case-sensitive).
const GitHubAsset* find_suite_asset(const GitHubRelease& release);

}  // namespace pellora::kiosk::updater
