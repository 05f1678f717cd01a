// libcurl loaded on demand. Programs that make no HTTP request never map libcurl and its long
// chain of dependencies; programs that make one now and then (the supervisor's health check at
// start) give the pages back once the last request has finished.
#pragma once

#include <curl/curl.h>

#include "pellora/common/error.h"

namespace pellora::common::curl {

// The few libcurl entry points the HTTP client calls.
struct Api {
  decltype(&curl_global_init) global_init;
  decltype(&curl_global_cleanup) global_cleanup;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_free) free_string;
};

// One user of the library: while any Use exists, libcurl stays loaded and globally initialised.
// When the last one ends, libcurl is cleaned up and unloaded, unless keep_loaded() was called.
class Use {
 public:
  // Loads and initialises libcurl if no other Use holds it. Http error when the library or one of
  // its entry points cannot be found, or its global initialisation fails.
  static Result<Use> acquire();

  Use(Use&& other) noexcept : api_(other.api_) { other.api_ = nullptr; }
  Use& operator=(Use&&) = delete;
  Use(const Use&) = delete;
  ~Use();

  const Api& api() const { return *api_; }

  // Keeps libcurl loaded for the rest of the process. Call it when a transfer ended early: libcurl
  // may leave a detached name-resolver thread running its code, so unloading would be unsafe.
  void keep_loaded();

 private:
  explicit Use(const Api* api) : api_(api) {}
  const Api* api_;
};

}  // namespace pellora::common::curl
