#include "curl_library.h"

#include <dlfcn.h>

#include <mutex>

#include <fmt/format.h>

namespace pellora::common::curl {
namespace {

struct Library {
  std::mutex mutex;
  void* handle = nullptr;
  Api api{};
  int users = 0;
  bool pinned = false;
};

Library& library() {
  static Library* lib = new Library;  // never destroyed: a pinned libcurl may outlive static destructors
  return *lib;
}

template <typename Fn>
bool bind(void* handle, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(::dlsym(handle, name));
  return slot != nullptr;
}

// Fills `api` from `handle`; the name of the first missing entry point, or nullptr.
const char* bind_all(void* handle, Api& api) {
#define PELLORA_CURL_BIND(field, name) \
  if (!bind(handle, name, api.field)) return name;
  PELLORA_CURL_BIND(global_init, "curl_global_init")
  PELLORA_CURL_BIND(global_cleanup, "curl_global_cleanup")
  PELLORA_CURL_BIND(easy_init, "curl_easy_init")
  PELLORA_CURL_BIND(easy_cleanup, "curl_easy_cleanup")
  PELLORA_CURL_BIND(easy_setopt, "curl_easy_setopt")
  PELLORA_CURL_BIND(easy_perform, "curl_easy_perform")
  PELLORA_CURL_BIND(easy_getinfo, "curl_easy_getinfo")
  PELLORA_CURL_BIND(easy_strerror, "curl_easy_strerror")
  PELLORA_CURL_BIND(slist_append, "curl_slist_append")
  PELLORA_CURL_BIND(slist_free_all, "curl_slist_free_all")
  PELLORA_CURL_BIND(url, "curl_url")
  PELLORA_CURL_BIND(url_cleanup, "curl_url_cleanup")
  PELLORA_CURL_BIND(url_set, "curl_url_set")
  PELLORA_CURL_BIND(url_get, "curl_url_get")
  PELLORA_CURL_BIND(free_string, "curl_free")
#undef PELLORA_CURL_BIND
  return nullptr;
}

// Loads and initialises libcurl into `lib`; the caller holds the mutex.
Status load(Library& lib) {
  void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return fail(Error::http(fmt::format("failed to initialise the HTTP client: {}", why ? why : "libcurl.so.4 not found")));
  }
  Api api{};
  if (const char* missing = bind_all(handle, api)) {
    ::dlclose(handle);
    return fail(Error::http(fmt::format("failed to initialise the HTTP client: libcurl lacks {}", missing)));
  }
  if (CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    std::string detail = api.easy_strerror(rc);
    ::dlclose(handle);
    return fail(Error::http(fmt::format("failed to initialise the HTTP client: {}", detail)));
  }
  lib.handle = handle;
  lib.api = api;
  return {};
}

}  // namespace

Result<Use> Use::acquire() {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  if (!lib.handle) {
    if (auto s = load(lib); !s) return fail(s.error());
  }
  ++lib.users;
  return Use(&lib.api);
}

void Use::keep_loaded() {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  lib.pinned = true;
}

Use::~Use() {
  if (!api_) return;
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  if (--lib.users > 0 || lib.pinned) return;
  lib.api.global_cleanup();
  ::dlclose(lib.handle);
  lib.handle = nullptr;
  lib.api = Api{};
}

}  // namespace pellora::common::curl
