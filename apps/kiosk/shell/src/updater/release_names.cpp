/*
 * Checks release-supplied names as plain text, without touching the disk, and answers a refusal
 * with an error that quotes the name in escaped form.
 */
#include "updater/release_names.h"

#include <fmt/format.h>

#include "pellora/common/verified_download.h"

namespace pellora::kiosk::updater {

Status check_asset_file_name(std::string_view name) {
  if (!common::is_plain_file_name(name)) {
    return common::fail(Error::message(fmt::format("release asset name is not a plain file name: {:?}", name)));
  }
  return {};
}

Status check_version_path(std::string_view version) {
  auto refuse = [&] {
    return common::fail(Error::message(fmt::format("release version is not a folder name: {:?}", version)));
  };
  // The explicit length 3 keeps the NUL in the search set; as a plain C string the set would end
  // before it.
  if (version.empty() || version.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return refuse();
  std::string_view rest = version;
  for (;;) {
    auto slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    // A leading, trailing or doubled slash yields an empty part, so "/1.0", "1.0/" and "a//b" are
    // refused, while "beta/1.2" passes in two rounds.
    if (part.empty() || part == "." || part == "..") return refuse();
    if (slash == std::string_view::npos) return {};
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace pellora::kiosk::updater
