// The picture files of the splash window: the shipped copy beside the program, else the copy in a
// development checkout under the working folder.
#pragma once

#include <filesystem>
#include <optional>

namespace pellora::supervisor {

struct SplashAssets {
  std::optional<std::filesystem::path> icon;  // the window icon
  std::optional<std::filesystem::path> hero;  // the hero picture
};

// The first of <program folder>/<shipped> and <working folder>/<checkout> that exists (its metadata can
// be read). No program folder: none at all; no working folder: only the first counts.
std::optional<std::filesystem::path> first_image_candidate(const std::optional<std::filesystem::path>& program_dir,
                                                           const std::optional<std::filesystem::path>& working_dir,
                                                           const std::filesystem::path& shipped,
                                                           const std::filesystem::path& checkout);

// Both pictures for the given folders: "defaults/app-icon.ico" or "apps/kiosk/shell/icons/icon.ico", and
// "defaults/bootstrap-hero.bmp" or "services/supervisor/assets/bootstrap-hero.bmp".
SplashAssets find_splash_assets(const std::optional<std::filesystem::path>& program_dir,
                                const std::optional<std::filesystem::path>& working_dir);

// The same for this program's own folder and the current working folder.
SplashAssets find_splash_assets();

}  // namespace pellora::supervisor
