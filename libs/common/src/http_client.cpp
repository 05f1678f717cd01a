/*
 * Fetches http and https addresses through an on-demand libcurl, into a string or a file. Both
 * public functions hand perform a Sink and a rewind callback; perform runs one request per hop and
 * uses rewind to discard a redirect's body before the next. A failure comes back as an error
 * Result, and on success the response carries the address of the last hop.
 */
#include "pellora/common/http_client.h"

#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "curl_library.h"
#include "pellora/common/utf8.h"

namespace pellora::common {
namespace {

using CurlHandle = std::unique_ptr<CURL, void (*)(CURL*)>;
using HeaderList = std::unique_ptr<curl_slist, void (*)(curl_slist*)>;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Target of one transfer: on_write prefers memory and otherwise uses file, so one of the two must
// be set.
struct Sink {
  std::string* memory = nullptr;
  std::FILE* file = nullptr;
  bool write_failed = false;
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->memory) {
    sink->memory->append(data, n);
    return n;
  }
  if (std::fwrite(data, 1, n, sink->file) != n) {
    sink->write_failed = true;
    // Returning fewer bytes than were offered makes libcurl abort the transfer; the flag lets
    // perform tell a disk fault from a network one.
    return 0;
  }
  return n;
}

int on_progress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto* options = static_cast<const HttpOptions*>(user);
  options->on_progress(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total));
  // Zero lets the transfer go on; another value could abort it.
  return 0;
}

// "scheme://host:port" of an absolute address, or "" when it does not parse.
std::string origin_of(const curl::Api& api, const std::string& url) {
  CURLU* u = api.url();
  if (!u) return {};
  std::string origin;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  if (api.url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      api.url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      api.url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      api.url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    origin = fmt::format("{}://{}:{}", ascii_lower(scheme), ascii_lower(host), port);
  }
  api.free_string(scheme);
  api.free_string(host);
  api.free_string(port);
  api.url_cleanup(u);
  return origin;
}

// One request with manual redirect following, so that every hop can be checked.
Result<HttpResponse> perform(std::string_view start_url, const HttpOptions& options, Sink& sink,
                             const std::function<Status()>& rewind) {
  // Declared first so that it is destroyed last: the handles and lists below are freed through
  // this library's functions.
  auto use = curl::acquire();
  if (!use) return fail(use.error());
  const curl::Api& api = use->api();
  std::string url(start_url);
  const std::string first_origin = options.origin_headers.empty() ? std::string() : origin_of(api, url);
  for (int hop = 0;; ++hop) {
    CurlHandle curl(api.easy_init(), api.easy_cleanup);
    if (!curl) return fail(Error::http("failed to initialise the HTTP client"));
    HeaderList headers(nullptr, api.slist_free_all);
    for (const auto& h : options.headers) headers.reset(api.slist_append(headers.release(), h.c_str()));
    // Checked anew at each hop, so origin headers are withheld from another host, port or scheme
    // and return if a redirect leads back. An unparsable first address gives an empty origin and
    // withholds them throughout.
    if (!first_origin.empty() && origin_of(api, url) == first_origin) {
      for (const auto& h : options.origin_headers) headers.reset(api.slist_append(headers.release(), h.c_str()));
    }
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL* c = curl.get();
    api.easy_setopt(c, CURLOPT_URL, url.c_str());
    api.easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // The timeout bounds connecting and, below, silence; a long download that keeps moving has no
    // overall limit.
    api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.timeout.count()));
    // No byte for this long counts as a stalled server.
    api.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.timeout.count()));
    api.easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
    api.easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (headers) api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    api.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
    api.easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (options.on_progress) {
      api.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
      api.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
      api.easy_setopt(c, CURLOPT_XFERINFODATA, &options);
    }
    CURLcode rc = api.easy_perform(c);
    // A transfer that ended early may leave libcurl's resolver thread running inside the library.
    if (rc != CURLE_OK) use->keep_open();
    // Must come before the rc check, because a short write also makes easy_perform fail and would
    // be reported as a request error.
    if (sink.write_failed) return fail(Error::io(fmt::format("failed to write the download of {}", url)));
    if (rc != CURLE_OK) {
      std::string detail = errbuf[0] ? errbuf : api.easy_strerror(rc);
      return fail(Error::http(fmt::format("error sending request for url ({}): {}", url, detail)));
    }
    long status = 0;
    api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    api.easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    if (options.follow_redirects && status >= 300 && status < 400 && location) {
      // Hops count from 0, so a limit of 2 follows redirects at hops 0 and 1 and fails on a third
      // at hop 2.
      if (hop >= options.max_redirects) return fail(Error::http(fmt::format("too many redirects ({})", url)));
      // The location string belongs to the curl handle, which is freed when this iteration ends,
      // hence the copy.
      std::string next = location;
      if (options.check_redirect) {
        if (auto s = options.check_redirect(next); !s) return fail(s.error());
      }
      if (auto s = rewind(); !s) return fail(s.error());
      url = std::move(next);
      continue;
    }
    if (options.error_statuses_fail && status >= 400 && status < 600) {
      return fail(Error::http(fmt::format("HTTP status {} for url ({})", status, url)));
    }
    return HttpResponse{status, {}, url};
  }
}

}  // namespace

Result<HttpResponse> http_get(std::string_view url, const HttpOptions& options) {
  std::string body;
  Sink sink{&body, nullptr, false};
  auto r = perform(url, options, sink, [&]() -> Status {
    body.clear();
    return {};
  });
  if (!r) return r;
  r->body = std::move(body);
  return r;
}

Result<HttpResponse> http_download(std::string_view url, const std::filesystem::path& file,
                                   const HttpOptions& options) {
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wbe"));
  if (!out) return fail(Error::io(fmt::format("{}: {}", file.string(), Error::from_errno(errno).text)));
  Sink sink{nullptr, out.get(), false};
  auto r = perform(url, options, sink, [&]() -> Status {
    // Flush first, or buffered bytes would reach the file after the truncation. The seek is needed
    // because ftruncate leaves the position where it was, which would put a gap before the next
    // body.
    if (std::fflush(out.get()) != 0 || ::ftruncate(fileno(out.get()), 0) != 0 ||
        std::fseek(out.get(), 0, SEEK_SET) != 0) {
      return fail(Error::io(fmt::format("{}: {}", file.string(), Error::from_errno(errno).text)));
    }
    return {};
  });
  if (!r) return r;
  // Buffered write errors such as a full disk may surface only here, so success is not reported
  // until the data is flushed and synced.
  if (std::fflush(out.get()) != 0 || ::fsync(fileno(out.get())) != 0) {
    return fail(Error::io(fmt::format("{}: {}", file.string(), Error::from_errno(errno).text)));
  }
  return r;
}

}  // namespace pellora::common
