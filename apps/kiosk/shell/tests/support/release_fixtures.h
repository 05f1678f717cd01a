// Fixtures for the updater's tests: scratch install roots, Ed25519 keys made by the test, ZIP
// archives, and complete signed releases for the stand-in release service.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/release_service.h"
#include "updater/context.h"

namespace pellora::kiosk::updater::testing {

namespace fs = std::filesystem;

// A fresh folder below the temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_text(const fs::path& path);
void write_text(const fs::path& path, const std::string& text);

// A context whose install root is `root` (through PELLORA_INSTALL_ROOT), whose release service is
// `api_base`, and which has its own install status record.
UpdaterContext test_context(const fs::path& root, const std::string& api_base = "https://api.github.com");

// An install root of its own, served by its own stand-in release service.
struct ServedInstallRoot {
  ReleaseService service;
  ScratchDir dir;
  UpdaterContext ctx = test_context(dir.path(), service.api_base());
};

std::string base64_encode(const std::string& bytes);

struct Ed25519Key {
  std::string private_raw;  // 32 bytes
  std::string public_raw;   // 32 bytes
  std::string public_base64() const { return base64_encode(public_raw); }
  std::string sign(const std::string& message) const;  // 64 bytes
};
Ed25519Key generate_key();

struct ZipEntry {
  std::string name;
  std::string bytes;   // a folder when the name ends with "/"
  fs::path from_file;  // content streamed from a file instead
};
// Writes a ZIP (deflate) with the entries in order.
void write_zip(const fs::path& file, const std::vector<ZipEntry>& entries);
std::string make_zip(const std::vector<ZipEntry>& entries);

// A complete release of `version` signed with `key`: suite archive "<prefix>-windows-x86_64.zip"
// holding versions/<version>/manifest.json plus `extra` entries, its ".sha256", the signed
// manifest (binding the archive digest) and its signature.
struct ReleaseFiles {
  std::string version;
  std::string archive_name;
  std::string archive;  // bytes (empty when written to `archive_file`)
  fs::path archive_file;
  std::string sha256_text;
  std::string manifest;
  std::string signature;  // base64 text
};
ReleaseFiles build_release(const std::string& version, const Ed25519Key& key, const std::vector<ZipEntry>& extra = {});
// The digest listing of a manifest for one archive.
std::string manifest_text(const std::string& version, const std::string& archive_name, const std::string& sha256);

// The release as the service serves it: tag "v<version>", assets in the usual order with ids
// 1 (archive), 2 (.sha256), 3 (manifest), 4 (signature).
ServedRelease served_release(const ReleaseFiles& files);

}  // namespace pellora::kiosk::updater::testing
