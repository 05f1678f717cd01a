// Blocking HTTP(S) requests on libcurl. A new client per call; redirects followed (each hop can be
// vetted); proxies from the environment (http_proxy, https_proxy, no_proxy); status 400-599 is an error.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/error.h"

namespace pellora::common {

struct HttpOptions {
  // Bounds the connect, and every wait on the server for the answer and for each read of the body.
  std::chrono::seconds timeout{30};
  bool follow_redirects = true;
  int max_redirects = 10;
  // Asked before each redirect hop is followed, with the absolute target address. Returning an error
  // stops the request with that error.
  std::function<Status(std::string_view url)> check_redirect;
  // Extra request headers, "Name: value".
  std::vector<std::string> headers;
  // Headers sent only while the request stays on the scheme, host and port of the first address
  // (credentials): a redirect to another origin goes on without them.
  std::vector<std::string> origin_headers;
  std::string user_agent = "pellora";
  // Called as the body arrives, with bytes so far and the total (0 when unknown).
  std::function<void(std::uint64_t done, std::uint64_t total)> on_progress;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  std::string final_url;
};

// GET into memory. Http error on a transport fault or a status from 400 to 599.
Result<HttpResponse> http_get(std::string_view url, const HttpOptions& options = {});

// GET streamed into `file` (created or truncated). Same errors; an Io error when the file cannot be
// written. The caller decides what to do with a partial file on failure.
Result<HttpResponse> http_download(std::string_view url, const std::filesystem::path& file,
                                   const HttpOptions& options = {});

}  // namespace pellora::common
