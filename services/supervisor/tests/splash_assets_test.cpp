/*
 * Checks where the splash icon and hero picture are looked for: first in "defaults" below the
 * program folder, then at fixed places below the working folder. The first tests use scratch
 * folders with dummy files, since the search is only about paths. The last one loads the pictures
 * that were really built and compares them with their sources.
 */
#include "splash/splash_assets.h"

#include "pellora/platform/image_file.h"

#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;

TEST(SplashAssets, ShippedCopyFirstThenCheckoutCopy) {
  ScratchDir dir;
  fs::path program = dir / "install", work = dir / "checkout";
  // Both folders exist, so the first search comes back empty because the pictures are missing, not
  // the folders.
  fs::create_directories(program);
  fs::create_directories(work);
  // Nothing anywhere.
  auto none = find_splash_assets(program, work);
  EXPECT_FALSE(none.icon);
  EXPECT_FALSE(none.hero);
  // Only the checkout copies.
  write_text(work / "apps/kiosk/shell/icons/icon.ico", "i");
  write_text(work / "services/supervisor/assets/bootstrap-hero.bmp", "h");
  auto checkout = find_splash_assets(program, work);
  EXPECT_EQ(checkout.icon, work / "apps/kiosk/shell/icons/icon.ico");
  EXPECT_EQ(checkout.hero, work / "services/supervisor/assets/bootstrap-hero.bmp");
  // The shipped copies win.
  write_text(program / "defaults/app-icon.ico", "i");
  write_text(program / "defaults/bootstrap-hero.bmp", "h");
  // Both places now hold both pictures, so this result shows the order of preference.
  auto shipped = find_splash_assets(program, work);
  EXPECT_EQ(shipped.icon, program / "defaults/app-icon.ico");
  EXPECT_EQ(shipped.hero, program / "defaults/bootstrap-hero.bmp");
}

TEST(SplashAssets, UnknownFoldersLimitTheCandidates) {
  ScratchDir dir;
  fs::path work = dir / "checkout";
  write_text(work / "services/supervisor/assets/bootstrap-hero.bmp", "h");
  // No program folder: not even the checkout copy counts.
  EXPECT_FALSE(find_splash_assets(std::nullopt, work).hero);
  // No working folder: only the shipped copy counts.
  EXPECT_FALSE(find_splash_assets(dir / "install", std::nullopt).hero);
  // The install folder is never created here: a program path must be given, but it need not exist
  // for the checkout copy to be found.
  EXPECT_TRUE(find_splash_assets(dir / "install", work).hero);
  // There is no upward search.
  EXPECT_FALSE(find_splash_assets(dir / "install", work / "sub").hero);
}

TEST(SplashAssets, ShippedPicturesLieBesideTheBuiltProgramAndAreReadable) {
  // Without a working folder, a checkout copy cannot stand in for a missing shipped one.
  SplashAssets assets = find_splash_assets(fs::path(PELLORA_SUPERVISOR_DIR), std::nullopt);
  ASSERT_TRUE(assets.icon);
  ASSERT_TRUE(assets.hero);
  auto icon = pellora::platform::load_image_file(*assets.icon, 64, 64);
  ASSERT_TRUE(icon) << icon.error().text;
  EXPECT_EQ(icon->argb[0] >> 24, 0u);               // transparent corner
  // Pixels lie row by row with alpha in the top byte: row 32, column 32 of a 64-wide image is
  // index 2080.
  EXPECT_EQ(icon->argb[32 * 64 + 32] >> 24, 255u);  // opaque middle
  auto hero = pellora::platform::load_image_file(*assets.hero, 772, 330);
  ASSERT_TRUE(hero) << hero.error().text;
  // One item per pixel at the requested size, 254760 in all.
  EXPECT_EQ(hero->argb.size(), 772u * 330u);
  // The build copies the pictures from "defaults" unchanged.
  EXPECT_EQ(read_text(*assets.hero), read_text(fs::path(PELLORA_SOURCE_DIR) / "defaults/bootstrap-hero.bmp"));
  EXPECT_EQ(read_text(*assets.icon), read_text(fs::path(PELLORA_SOURCE_DIR) / "defaults/app-icon.ico"));
}
