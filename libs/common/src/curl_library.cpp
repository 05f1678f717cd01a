/*
 * Loads libcurl for the first Use acquired. open_curl looks up the entry points, runs the global
 * initialisation and then fills g_api, the table that every Use points to; close_curl undoes the
 * initialisation.
 */
#include "curl_library.h"

#include <fmt/format.h>

namespace pellora::common::curl {
namespace {

Api g_api{};

Status open_curl(void* handle) {
  Api api{};
  SymbolFinder symbols(handle);
  symbols.find("curl_global_init", api.global_init)
      .find("curl_global_cleanup", api.global_cleanup)
      .find("curl_easy_init", api.easy_init)
      .find("curl_easy_cleanup", api.easy_cleanup)
      .find("curl_easy_setopt", api.easy_setopt)
      .find("curl_easy_perform", api.easy_perform)
      .find("curl_easy_getinfo", api.easy_getinfo)
      .find("curl_easy_strerror", api.easy_strerror)
      .find("curl_slist_append", api.slist_append)
      .find("curl_slist_free_all", api.slist_free_all)
      .find("curl_url", api.url)
      .find("curl_url_cleanup", api.url_cleanup)
      .find("curl_url_set", api.url_set)
      .find("curl_url_get", api.url_get)
      .find("curl_free", api.free_string);
  if (auto s = symbols.status("libcurl"); !s) return s;
  // Called through the local table, as g_api is not filled until the initialisation has succeeded.
  if (CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    return fail(Error::message(api.easy_strerror(rc)));
  }
  g_api = api;
  return {};
}

// Runs while the library is still mapped, so the pointer is valid. The table is not cleared
// afterwards and must be used only through a live Use.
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
