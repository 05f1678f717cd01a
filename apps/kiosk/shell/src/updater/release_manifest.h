// The signed release manifest: which version it is for and the SHA-256 of each release file, so
// that the one signature vouches for the archive as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "updater/context.h"

namespace pellora::kiosk::updater {

inline constexpr std::string_view kManifestNames[] = {"vessa-release-manifest.json", "pellora-release-manifest.json"};
inline constexpr std::string_view kSignatureNames[] = {"vessa-release-manifest.json.sig",
                                                       "pellora-release-manifest.json.sig"};

struct ManifestFile {
  std::string name;
  std::string sha256;  // 64 lower-case hexadecimal digits
};

struct ReleaseManifest {
  std::string version;
  std::vector<ManifestFile> files;
};

// Reads the manifest text: {"version": text, "files": [{"name": text, "sha256": 64 hex digits}, ...]},
// other keys skipped. Errors are the JSON reader's texts, or "release manifest: ..." for a bad digest
// or a name listed twice.
Result<ReleaseManifest> parse_release_manifest(std::string_view text);

// The digest the manifest lists for `version` and `file_name`. Errors: "release manifest is for
// version X, not Y", "release manifest does not list <name>".
Result<std::string> manifest_digest_for(const ReleaseManifest& manifest, std::string_view version,
                                        std::string_view file_name);

}  // namespace pellora::kiosk::updater
