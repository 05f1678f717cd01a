// Downloads of release assets straight to their files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pellora/common/http_client.h"
#include "updater/context.h"
#include "updater/release_api.h"
#include "updater/update_config.h"

namespace pellora::kiosk::updater {

// Creates the parent folders and streams the GET of `url` into `path` (created or emptied), never
// holding the body whole. A failure leaves a partial file, overwritten by the next attempt. Errors
// are the file system's or the HTTP client's texts.
Status download_to_file(std::string_view url, const common::HttpOptions& options, const fs::path& path);

// GETs "<api base>/repos/<owner>/<repo>/releases/assets/<id>" as application/octet-stream (with
// the bearer token when one is set) into `path`. Errors: the address test, the HTTP client, the
// file system.
Status download_release_asset(const UpdaterContext& app, const UpdateConfig& config, std::uint64_t asset_id,
                              const fs::path& path);

// The first asset named exactly "<suite archive name>.sha256", or nullptr.
const GitHubAsset* find_checksum_asset(const std::vector<GitHubAsset>& assets, const GitHubAsset& suite);

}  // namespace pellora::kiosk::updater
