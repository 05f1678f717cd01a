#include "curl_library.h"

#include <fmt/format.h>

namespace pellora::common::curl {
namespace {

Api g_api{};

Status open_curl(void* handle) {
  Api api{};
  const char* missing = nullptr;
#define PELLORA_CURL_FIND(field, name) \
  if (!missing && !find_symbol(handle, name, api.field)) missing = name;
  PELLORA_CURL_FIND(global_init, "curl_global_init")
  PELLORA_CURL_FIND(global_cleanup, "curl_global_cleanup")
  PELLORA_CURL_FIND(easy_init, "curl_easy_init")
  PELLORA_CURL_FIND(easy_cleanup, "curl_easy_cleanup")
  PELLORA_CURL_FIND(easy_setopt, "curl_easy_setopt")
  PELLORA_CURL_FIND(easy_perform, "curl_easy_perform")
  PELLORA_CURL_FIND(easy_getinfo, "curl_easy_getinfo")
  PELLORA_CURL_FIND(easy_strerror, "curl_easy_strerror")
  PELLORA_CURL_FIND(slist_append, "curl_slist_append")
  PELLORA_CURL_FIND(slist_free_all, "curl_slist_free_all")
  PELLORA_CURL_FIND(url, "curl_url")
  PELLORA_CURL_FIND(url_cleanup, "curl_url_cleanup")
  PELLORA_CURL_FIND(url_set, "curl_url_set")
  PELLORA_CURL_FIND(url_get, "curl_url_get")
  PELLORA_CURL_FIND(free_string, "curl_free")
#undef PELLORA_CURL_FIND
  if (missing) return fail(Error::message(fmt::format("libcurl lacks {}", missing)));
  if (CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    return fail(Error::message(api.easy_strerror(rc)));
  }
  g_api = api;
  return {};
}

void close_curl() { g_api.global_cleanup(); }

LibraryHandle& library() {
  static auto* lib = new LibraryHandle("libcurl.so.4", open_curl, close_curl);  // never destroyed: may stay open
  return *lib;
}

}  // namespace

Result<Use> acquire() {
  auto use = Use::acquire(library(), g_api);
  if (!use) return fail(Error::http(fmt::format("failed to initialise the HTTP client: {}", use.error().text)));
  return use;
}

}  // namespace pellora::common::curl
