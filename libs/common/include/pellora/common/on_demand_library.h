// A shared library opened on first use and closed again when its last user is done, so that a
// long-running program maps the library (and everything it pulls in) only while it needs it.
#pragma once

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <string_view>

#include "pellora/common/error.h"

namespace pellora::common {

// The state behind OnDemandLibrary: the open handle, its users, and whether it must stay open.
class LibraryHandle {
 public:
  using Open = Status (*)(void* handle);  // finds the entry points and initialises the library
  using Close = void (*)();               // runs before the library is closed

  LibraryHandle(const char* soname, Open open, Close close) : soname_(soname), open_(open), close_(close) {}

  // Opens the library unless it is open, and counts one more user. On failure the library is
  // not left open; the error text is dlerror()'s or open()'s.
  Status acquire();
  // Counts one user less; the last one closes the library unless keep_open() was called.
  void release();
  // Keeps the library open for the rest of the process.
  void keep_open();

 private:
  const char* soname_;
  Open open_;
  Close close_;
  std::mutex mutex_;
  void* handle_ = nullptr;
  int users_ = 0;
  bool pinned_ = false;
};

// Fills a table of entry points from an open library handle, remembering the first one missing.
class SymbolFinder {
 public:
  explicit SymbolFinder(void* handle) : handle_(handle) {}

  template <typename Fn>
  SymbolFinder& find(const char* name, Fn& slot) {
    slot = reinterpret_cast<Fn>(::dlsym(handle_, name));
    if (!slot && !missing_) missing_ = name;
    return *this;
  }

  // Message error "<library> lacks <name>" naming the first entry point not found.
  Status status(std::string_view library) const;

 private:
  void* handle_;
  const char* missing_ = nullptr;
};

// One user of a LibraryHandle whose entry points are the table `Api`: the library stays open
// while the use lives.
template <typename Api>
class LibraryUse {
 public:
  // Opens the library if needed. Error as LibraryHandle::acquire.
  static Result<LibraryUse> acquire(LibraryHandle& library, const Api& api) {
    if (auto s = library.acquire(); !s) return fail(s.error());
    return LibraryUse(library, api);
  }
  LibraryUse(LibraryUse&& other) noexcept : library_(other.library_), api_(other.api_) { other.library_ = nullptr; }
  LibraryUse& operator=(LibraryUse&&) = delete;
  LibraryUse(const LibraryUse&) = delete;
  ~LibraryUse() {
    if (library_) library_->release();
  }

  const Api& api() const { return *api_; }
  // Keeps the library open for the rest of the process (when code of it may still be running).
  void keep_open() { library_->keep_open(); }

 private:
  LibraryUse(LibraryHandle& library, const Api& api) : library_(&library), api_(&api) {}
  LibraryHandle* library_;
  const Api* api_;
};

}  // namespace pellora::common
