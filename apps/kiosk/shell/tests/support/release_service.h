// A stand-in release service on 127.0.0.1 (port 0) for the updater's tests and benchmark: it
// answers releases/latest in the release service's REST shape and serves the assets by id, and
// can be told to misbehave.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "pellora/common/json_strict.h"

namespace pellora::kiosk::updater::testing {

struct ServedAsset {
  std::uint64_t id = 0;
  std::string name;
  std::string bytes;                         // the content, unless `file` is set
  std::filesystem::path file;                // served from disk (large assets)
  std::optional<std::uint64_t> listed_size;  // size shown in the release; default the real size
  bool truncated = false;                    // announce the full length, send half, then close
  bool missing = false;                      // listed in the release, but the download answers 404
};

struct ServedRelease {
  std::string tag_name = "v1.0.0";
  std::optional<std::string> name = "Release";
  std::optional<std::string> body = "Notes";
  bool draft = false;
  bool prerelease = false;
  std::vector<ServedAsset> assets;
};

struct SeenRequest {
  std::string path;
  std::string authorization;
  std::string accept;
  bool storage = false;  // served by the storage origin after a redirect
};

class ReleaseService {
 public:
  ReleaseService();
  ~ReleaseService();
  ReleaseService(const ReleaseService&) = delete;
  ReleaseService& operator=(const ReleaseService&) = delete;

  // The REST base to put into the updater's context: "http://127.0.0.1:<port>".
  std::string api_base() const;
  // "<api base>/repos/acme/kiosk/releases/latest".
  std::string latest_url() const;

  void set_release(ServedRelease release);
  // releases/latest answers with this status and body instead of the release.
  void fail_latest(int status, std::string body);
  // releases/latest answers this exact body with status 200.
  void override_latest_body(std::string body);
  // Asset downloads are redirected to a second origin (another port) that serves the bytes.
  void redirect_assets(bool on);

  std::vector<SeenRequest> requests() const;
  void clear_requests();

 private:
  void serve_asset(const ServedAsset& asset, httplib::Response& res);
  void record(const httplib::Request& req, bool storage);

  mutable std::mutex mutex_;
  ServedRelease release_;
  std::optional<std::pair<int, std::string>> latest_failure_;
  std::optional<std::string> latest_body_;
  bool redirect_ = false;
  std::vector<SeenRequest> requests_;

  httplib::Server api_;
  httplib::Server storage_;
  int api_port_ = 0;
  int storage_port_ = 0;
  std::thread api_thread_;
  std::thread storage_thread_;
};

common::OrderedJson release_json(const ServedRelease& release);

}  // namespace pellora::kiosk::updater::testing
