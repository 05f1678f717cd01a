/*
 * Reads the release manifest into a version and a list of file digests, and looks up the digest of
 * one file. Parsing refuses malformed digests and repeated names, so a lookup by name has one
 * possible answer. The lookup also ties the manifest to the expected version before it gives out a
 * digest.
 */
#include "updater/release_manifest.h"

#include <fmt/format.h>

#include "pellora/common/json_strict.h"
#include "pellora/common/utf8.h"

namespace pellora::kiosk::updater {
namespace {

bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

Result<ReleaseManifest> parse_release_manifest(std::string_view text) {
  auto v = common::parse_json_strict(text);
  if (!v) return common::fail(v.error());
  common::RecordReader r(*v, "ReleaseManifest", text);
  if (auto s = r.expect_record(); !s) return common::fail(s.error());
  ReleaseManifest manifest;
  auto version = r.required_string("version");
  if (!version) return common::fail(version.error());
  manifest.version = std::move(*version);
  const common::Json* files = r.find("files");
  if (!files) return common::fail(r.error("missing field `files`"));
  if (!files->is_array()) {
    return common::fail(r.error(fmt::format("invalid type for `files`: {}, expected a sequence", files->type_name())));
  }
  for (const auto& f : *files) {
    common::RecordReader fr(f, "ManifestFile", text);
    if (auto s = fr.expect_record(); !s) return common::fail(s.error());
    auto name = fr.required_string("name");
    if (!name) return common::fail(name.error());
    auto sha = fr.required_string("sha256");
    if (!sha) return common::fail(sha.error());
    // Checked while reading, so one malformed digest fails the whole manifest, even for a file
    // that is never looked up.
    if (!is_sha256_hex(*sha)) {
      return common::fail(
          Error::message(fmt::format("release manifest: sha256 of {} is not 64 hexadecimal digits", *name)));
    }
    // Names are compared exactly, so two that differ only in case count as different files.
    // Without this test the lookup would return the first digest and hide the second.
    for (const auto& seen : manifest.files) {
      if (seen.name == *name)
        return common::fail(Error::message(fmt::format("release manifest: {} listed twice", *name)));
    }
    // Digests are stored in lower case, so "AB12" and "ab12" end up as the same text. The name is
    // moved last, after the error texts that need it.
    manifest.files.push_back({std::move(*name), common::ascii_lower(*sha)});
  }
  return manifest;
}

Result<std::string> manifest_digest_for(const ReleaseManifest& manifest, std::string_view version,
                                        std::string_view file_name) {
  // Compared as exact text: a manifest for "v1.4.0" does not serve "1.4.0". This comes first, so a
  // file name found in another version's manifest never yields a digest.
  if (manifest.version != version) {
    return common::fail(
        Error::message(fmt::format("release manifest is for version {}, not {}", manifest.version, version)));
  }
  for (const auto& f : manifest.files) {
    if (f.name == file_name) return f.sha256;
  }
  return common::fail(Error::message(fmt::format("release manifest does not list {}", file_name)));
}

}  // namespace pellora::kiosk::updater
