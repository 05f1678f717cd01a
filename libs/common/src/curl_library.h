// libcurl, opened on demand: programs that make no HTTP request never map libcurl and its long
// chain of dependencies, and those that make one now and then (the supervisor's health check at
// start) give those pages back once the last request has finished.
#pragma once

#include <curl/curl.h>

#include "pellora/common/on_demand_library.h"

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

// While a Use lives, libcurl is loaded and globally initialised. A transfer that ended early calls
// keep_open(): libcurl may leave a detached name-resolver thread running its code.
using Use = LibraryUse<Api>;

// Loads and initialises libcurl unless another Use holds it. Http error "failed to initialise the
// HTTP client: ..." when the library, an entry point or the global initialisation fails.
Result<Use> acquire();

}  // namespace pellora::common::curl
