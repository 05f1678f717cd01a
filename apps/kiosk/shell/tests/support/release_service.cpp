/*
 * Runs two HTTP servers on loopback ports inside one object: an API origin that describes the
 * current release and its assets, and a storage origin that hands out bytes after a redirect. Each
 * handler first logs the request, then takes the mutex and answers from the release and the
 * failure settings, which a test may change between requests. Both origins send content through
 * the same routine, so truncation and file streaming behave alike on either path. The constructor
 * returns once both servers are running, and the destructor stops and joins them.
 */
#include "support/release_service.h"

#include <chrono>
#include <fstream>

namespace pellora::kiosk::updater::testing {
namespace {

// A listed size wins over the real one, so a release can announce a wrong length: five bytes with
// a listed size of 9 show as 9.
std::uint64_t asset_size(const ServedAsset& a) {
  if (a.listed_size) return *a.listed_size;
  if (!a.file.empty()) return std::filesystem::file_size(a.file);
  return a.bytes.size();
}

// Binding on the calling thread fixes the port before the listener thread starts. The wait lets
// the caller connect at once and lets a later stop() find a running server. The thread refers to
// the server, so it must be joined before the server is destroyed.
void start(httplib::Server& server, int& port, std::thread& thread) {
  port = server.bind_to_any_port("127.0.0.1");
  thread = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

common::OrderedJson release_json(const ServedRelease& r) {
  common::OrderedJson j = common::OrderedJson::object();
  j["url"] = "ignored";
  j["tag_name"] = r.tag_name;
  // An unset name or body is sent as an explicit null; the key stays in the object.
  j["name"] = r.name ? common::OrderedJson(*r.name) : common::OrderedJson(nullptr);
  j["body"] = r.body ? common::OrderedJson(*r.body) : common::OrderedJson(nullptr);
  j["draft"] = r.draft;
  j["prerelease"] = r.prerelease;
  common::OrderedJson assets = common::OrderedJson::array();
  for (const auto& a : r.assets) {
    assets.push_back({{"id", a.id}, {"name", a.name}, {"size", asset_size(a)}, {"content_type", "application/zip"}});
  }
  j["assets"] = assets;
  return j;
}

ReleaseService::ReleaseService() {
  api_.Get(R"(/repos/([^/]+)/([^/]+)/releases/latest)", [this](const httplib::Request& req, httplib::Response& res) {
    // record() locks the same non-recursive mutex, so it has to run before the guard below is
    // taken.
    record(req, false);
    std::lock_guard lock(mutex_);
    // A set failure wins over a replaced body, and both win over the release. set_release() clears
    // neither, so they stay in force for later requests.
    if (latest_failure_) {
      res.status = latest_failure_->first;
      res.set_content(latest_failure_->second, "application/json");
      return;
    }
    res.set_content(latest_body_ ? *latest_body_ : release_json(release_).dump(), "application/json");
  });
  api_.Get(
      R"(/repos/([^/]+)/([^/]+)/releases/assets/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req, false);
        // The first two groups are owner and repository, which are not compared with anything; the
        // third is the asset id.
        std::uint64_t id = std::stoull(req.matches[3]);
        std::lock_guard lock(mutex_);
        for (const auto& a : release_.assets) {
          // A missing asset is passed over and ends in the 404 below, although release_json()
          // still lists it.
          if (a.id != id || a.missing) continue;
          if (req.get_header_value("Accept") != "application/octet-stream") {
            // Without the binary Accept header the service describes the asset instead.
            res.set_content(common::OrderedJson{{"id", a.id}, {"name", a.name}}.dump(), "application/json");
            return;
          }
          if (redirect_) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(storage_port_) + "/storage/" + std::to_string(id));
            return;
          }
          serve_asset(a, res);
          return;
        }
        res.status = 404;
        res.set_content(R"({"message":"Not Found"})", "application/json");
      });
  storage_.Get(R"(/storage/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
    record(req, true);
    std::uint64_t id = std::stoull(req.matches[1]);
    std::lock_guard lock(mutex_);
    for (const auto& a : release_.assets) {
      if (a.id == id) return serve_asset(a, res);
    }
    res.status = 404;
  });
  start(api_, api_port_, api_thread_);
  start(storage_, storage_port_, storage_thread_);
}

ReleaseService::~ReleaseService() {
  // Both listeners must be told to stop before the joins, which would otherwise wait forever.
  api_.stop();
  storage_.stop();
  api_thread_.join();
  storage_thread_.join();
}

void ReleaseService::serve_asset(const ServedAsset& a, httplib::Response& res) {
  if (!a.file.empty()) {
    const std::uint64_t size = std::filesystem::file_size(a.file);
    // The provider runs after the handler has returned and released the mutex, so it owns the
    // stream and keeps no reference to the asset, which set_release() may replace meanwhile.
    auto in = std::make_shared<std::ifstream>(a.file, std::ios::binary);
    res.set_content_provider(size, "application/octet-stream",
                             [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               static thread_local std::vector<char> buf(1 << 20);
                               in->seekg(static_cast<std::streamoff>(offset));
                               // Each call sends at most 1 MiB and the server asks again from the
                               // next offset: a 2.5 MiB file goes out as 1, 1 and 0.5 MiB.
                               std::size_t n = std::min(length, buf.size());
                               in->read(buf.data(), static_cast<std::streamsize>(n));
                               return sink.write(buf.data(), static_cast<std::size_t>(in->gcount()));
                             });
    return;
  }
  if (a.truncated) {
    auto bytes = std::make_shared<std::string>(a.bytes);
    // With 10 bytes the first call sends 5 and the second, at offset 5, fails, so the client gets
    // a short body under an announced length of 10.
    res.set_content_provider(bytes->size(), "application/octet-stream",
                             [bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;  // drop the connection after the first half
                               sink.write(bytes->data(), bytes->size() / 2);
                               return true;
                             });
    return;
  }
  res.set_content(a.bytes, "application/octet-stream");
}

void ReleaseService::record(const httplib::Request& req, bool storage) {
  std::lock_guard lock(mutex_);
  // An absent header is stored as an empty string. The storage flag lets a test tell which headers
  // reached the second origin.
  requests_.push_back({req.path, req.get_header_value("Authorization"), req.get_header_value("Accept"), storage});
}

std::string ReleaseService::api_base() const { return "http://127.0.0.1:" + std::to_string(api_port_); }
std::string ReleaseService::latest_url() const { return api_base() + "/repos/acme/kiosk/releases/latest"; }

void ReleaseService::set_release(ServedRelease release) {
  std::lock_guard lock(mutex_);
  release_ = std::move(release);
}

void ReleaseService::fail_latest(int status, std::string body) {
  std::lock_guard lock(mutex_);
  latest_failure_ = std::pair{status, std::move(body)};
}

void ReleaseService::override_latest_body(std::string body) {
  std::lock_guard lock(mutex_);
  latest_body_ = std::move(body);
}

void ReleaseService::redirect_assets(bool on) {
  std::lock_guard lock(mutex_);
  redirect_ = on;
}

std::vector<SeenRequest> ReleaseService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void ReleaseService::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

}  // namespace pellora::kiosk::updater::testing
