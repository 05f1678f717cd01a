/*
 * Loads a shared object on the first acquire, counts its users under one mutex and unloads it when
 * the last one releases it, so each successful acquire needs exactly one release.
 */
#include "pellora/common/on_demand_library.h"

#include <fmt/format.h>

namespace pellora::common {

Status LibraryHandle::acquire() {
  std::lock_guard lock(mutex_);
  if (!handle_) {
    void* handle = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      return fail(Error::message(why ? why : fmt::format("{}: cannot open shared object file", soname_)));
    }
    if (auto s = open_(handle); !s) {
      ::dlclose(handle);
      return s;
    }
    handle_ = handle;
  }
  ++users_;
  return {};
}

void LibraryHandle::release() {
  std::lock_guard lock(mutex_);
  // Once pinned, the library stays loaded even with no users, and the next acquire finds handle_
  // set and skips dlopen.
  if (--users_ > 0 || pinned_) return;
  if (close_) close_();
  ::dlclose(handle_);
  handle_ = nullptr;
}

Status SymbolFinder::status(std::string_view library) const {
  if (missing_) return fail(Error::message(fmt::format("{} lacks {}", library, missing_)));
  return {};
}

void LibraryHandle::keep_open() {
  std::lock_guard lock(mutex_);
  pinned_ = true;
}

}  // namespace pellora::common
