/*
 * Builds releases for the updater tests: zip archives, manifests, checksum texts and Ed25519
 * signatures that agree with one another. build_release derives each part from the one before it,
 * and served_release lays the result out as a release entry with its assets. Scratch folders hold
 * the files needed on the way and remove them when they go out of scope.
 */
#include "support/release_fixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pellora/common/sha256.h"
#include "updater/install_status.h"

namespace pellora::kiosk::updater::testing {

// The process id separates parallel test processes and the counter separates folders within one.
// Clearing first matters because an id can be reused after a process that left its folder behind.
ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() /
          ("pellora-updater-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload does not throw on file system errors; an exception leaving a
  // destructor would end the process.
  fs::remove_all(path_, ec);
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_text(const fs::path& path, const std::string& text) {
  // A bare file name has an empty parent path, and there is no folder to create for it.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

UpdaterContext test_context(const fs::path& root, const std::string& api_base) {
  UpdaterContext ctx;
  ctx.api_base = api_base;
  std::string root_text = root.string();
  // Answers for one variable and reports every other as unset, so lookups through ctx.env do not
  // depend on the machine's environment. The root is captured by value because the function
  // outlives this call.
  ctx.env = [root_text](const std::string& name) -> std::optional<std::string> {
    if (name == "PELLORA_INSTALL_ROOT") return root_text;
    return std::nullopt;
  };
  ctx.install_status = std::make_shared<InstallStatusCell>();
  return with_defaults(std::move(ctx));
}

std::string base64_encode(const std::string& bytes) {
  // Every started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock also writes a
  // terminating zero. For 5 bytes that is 4 * 2 + 1 = 9; the resize to n then leaves 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Any 32 random bytes are a valid Ed25519 private key, so no retry is needed; the public half is
// derived from them.
Ed25519Key generate_key() {
  Ed25519Key key;
  key.private_raw.resize(32);
  RAND_bytes(reinterpret_cast<unsigned char*>(key.private_raw.data()), 32);
  EVP_PKEY* pkey = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(key.private_raw.data()), 32);
  if (!pkey) throw std::runtime_error("ed25519 key");
  std::size_t len = 32;
  key.public_raw.resize(32);
  EVP_PKEY_get_raw_public_key(pkey, reinterpret_cast<unsigned char*>(key.public_raw.data()), &len);
  EVP_PKEY_free(pkey);
  return key;
}

std::string Ed25519Key::sign(const std::string& message) const {
  EVP_PKEY* pkey = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(private_raw.data()), 32);
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  std::string sig(64, '\0');
  std::size_t len = sig.size();
  // The digest argument is null because Ed25519 does its own hashing, and OpenSSL offers it only
  // as a one-shot call over the whole message.
  EVP_DigestSignInit(md, nullptr, nullptr, nullptr, pkey);
  EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &len,
                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(pkey);
  return sig;
}

namespace {

// A name ending in '/' becomes a folder without data. For the others, from_file takes precedence
// over bytes when it is set.
void write_entries(archive* a, const std::vector<ZipEntry>& entries) {
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    const bool dir = !e.name.empty() && e.name.back() == '/';
    // The size has to be known before the header is written, so a file's length is taken here and
    // its content is streamed afterwards.
    std::uint64_t size = dir ? 0 : (e.from_file.empty() ? e.bytes.size() : fs::file_size(e.from_file));
    archive_entry_set_filetype(entry, dir ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, dir ? 0755 : 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(size));
    archive_write_header(a, entry);
    if (!dir) {
      if (e.from_file.empty()) {
        archive_write_data(a, e.bytes.data(), e.bytes.size());
      } else {
        std::ifstream in(e.from_file, std::ios::binary);
        std::vector<char> buf(1 << 20);
        while (in) {
          in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
          // The last read usually hits the end of the file and fails the stream while still
          // delivering bytes; gcount keeps that tail from being lost.
          if (in.gcount() > 0) archive_write_data(a, buf.data(), static_cast<std::size_t>(in.gcount()));
        }
      }
    }
    archive_entry_free(entry);
  }
}

}  // namespace

void write_zip(const fs::path& file, const std::vector<ZipEntry>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_zip_set_compression_deflate(a);
  if (archive_write_open_filename(a, file.c_str()) != ARCHIVE_OK) throw std::runtime_error("zip open");
  write_entries(a, entries);
  // Closing writes the zip's central directory, without which the file is incomplete.
  archive_write_close(a);
  archive_write_free(a);
}

std::string make_zip(const std::vector<ZipEntry>& entries) {
  ScratchDir dir;
  write_zip(dir.path() / "a.zip", entries);
  // The text is read into the return value before dir is destroyed and deletes the file.
  return read_text(dir.path() / "a.zip");
}

std::string manifest_text(const std::string& version, const std::string& archive_name, const std::string& sha256) {
  common::OrderedJson j = {{"version", version},
                           {"files", common::OrderedJson::array({{{"name", archive_name}, {"sha256", sha256}}})}};
  // The signature covers these exact bytes, including the indentation and the final line feed, so
  // any reformatting after signing invalidates it.
  return j.dump(2) + "\n";
}

// The order is fixed: the digest needs the finished archive, the manifest needs the digest and the
// signature needs the manifest. A test that changes one field afterwards leaves the later ones
// stale, which is a way to get a release that must be refused.
ReleaseFiles build_release(const std::string& version, const Ed25519Key& key, const std::vector<ZipEntry>& extra) {
  ReleaseFiles f;
  f.version = version;
  f.archive_name = "pellora-" + version + "-windows-x86_64.zip";
  std::vector<ZipEntry> entries = {
      {"versions/", "", {}},
      {"versions/" + version + "/", "", {}},
      {"versions/" + version + "/manifest.json", "{\"version\":\"" + version + "\"}", {}},
      {"versions/" + version + "/bin/pellora-kiosk", "binary " + version, {}},
  };
  entries.insert(entries.end(), extra.begin(), extra.end());
  f.archive = make_zip(entries);
  const std::string digest = common::sha256_hex(f.archive);
  f.sha256_text = digest + "  " + f.archive_name + "\n";
  f.manifest = manifest_text(version, f.archive_name, digest);
  f.signature = base64_encode(key.sign(f.manifest)) + "\n";
  return f;
}

// Passes on both the archive bytes and archive_file, and gives the assets the ids 1 to 4. The
// checksum asset is named after the archive with ".sha256" added, while the manifest and its
// signature have fixed names.
ServedRelease served_release(const ReleaseFiles& f) {
  ServedRelease r;
  r.tag_name = "v" + f.version;
  r.name = "Pellora " + f.version;
  r.body = "Changes";
  ServedAsset archive{1, f.archive_name, f.archive, f.archive_file, std::nullopt, false};
  r.assets = {
      archive,
      {2, f.archive_name + ".sha256", f.sha256_text, {}, std::nullopt, false},
      {3, "pellora-release-manifest.json", f.manifest, {}, std::nullopt, false},
      {4, "pellora-release-manifest.json.sig", f.signature, {}, std::nullopt, false},
  };
  return r;
}

}  // namespace pellora::kiosk::updater::testing
