// The read-only side of updating: is there a newer release, can the install roll back; and the
// switch back to the previous version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pellora/common/json_strict.h"
#include "updater/context.h"

namespace pellora::kiosk::updater {

struct UpdateCheck {
  bool configured = false;
  bool updateAvailable = false;
  std::string currentVersion;
  std::optional<std::string> latestVersion;
  std::optional<std::string> releaseName;
  std::optional<std::string> releaseNotes;
  std::optional<std::string> assetName;
  std::optional<std::uint64_t> assetSizeBytes;
};

struct UpdateState {
  UpdateCheck check;
  std::optional<std::string> previousVersion;
  bool canRollback = false;
};

common::OrderedJson to_json(const UpdateCheck& check);
common::OrderedJson to_json(const UpdateState& state);

// Compares the latest release with current.json. A blank release address answers "not configured"
// without a request. Errors: the address test, the HTTP client, "latest release is not stable".
Result<UpdateCheck> check_update(const UpdaterContext& app);

// The check plus the previous version of current.json and whether its folder holds manifest.json.
// A failing check fails the whole answer.
Result<UpdateState> get_update_state(const UpdaterContext& app);

// Swaps current and previous version in current.json. Errors: the read or parse error of
// current.json, "no previous version", "previous version manifest missing", the write error.
Status rollback_update(const UpdaterContext& app);

}  // namespace pellora::kiosk::updater
