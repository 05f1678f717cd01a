/*
 * Fetches release assets into files: the asset address is rebuilt from the tested owner,
 * repository and numeric id, then streamed to disk with the updater's request settings.
 */
#include "updater/release_download.h"

#include <system_error>

#include <fmt/format.h>

namespace pellora::kiosk::updater {

Status download_to_file(std::string_view url, const common::HttpOptions& options, const fs::path& path) {
  // A bare file name has no parent, and creating an empty path would be an error.
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return common::fail(Error::from_error_code(ec));
  }
  auto r = common::http_download(url, path, options);
  if (!r) return common::fail(r.error());
  return {};
}

Status download_release_asset(const UpdaterContext& app, const UpdateConfig& config, std::uint64_t asset_id,
                              const fs::path& path) {
  auto repo = parse_release_api_url(config.releaseApiUrl, app.api_base);
  if (!repo) return common::fail(repo.error());
  std::string url = fmt::format("{}/repos/{}/{}/releases/assets/{}", app.api_base, repo->owner, repo->repo, asset_id);
  auto options = build_update_client(config);
  if (!options) return common::fail(options.error());
  // Without this header the service answers with the asset's JSON description instead of its
  // bytes.
  options->headers.emplace_back("Accept: application/octet-stream");
  return download_to_file(url, *options, path);
}

const GitHubAsset* find_checksum_asset(const std::vector<GitHubAsset>& assets, const GitHubAsset& suite) {
  // The whole name must match, so suite.zip finds only suite.zip.sha256. The returned pointer
  // leads into `assets`.
  const std::string wanted = suite.name + ".sha256";
  for (const auto& a : assets) {
    if (a.name == wanted) return &a;
  }
  return nullptr;
}

}  // namespace pellora::kiosk::updater
