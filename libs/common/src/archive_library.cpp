#include "archive_library.h"

#include <fmt/format.h>

namespace pellora::common::archive_lib {
namespace {

Api g_api{};

Status open_archive(void* handle) {
  Api api{};
  const char* missing = nullptr;
#define PELLORA_ARCHIVE_FIND(field, name) \
  if (!missing && !find_symbol(handle, name, api.field)) missing = name;
  PELLORA_ARCHIVE_FIND(read_new, "archive_read_new")
  PELLORA_ARCHIVE_FIND(read_free, "archive_read_free")
  PELLORA_ARCHIVE_FIND(read_support_format_zip_streamable, "archive_read_support_format_zip_streamable")
  PELLORA_ARCHIVE_FIND(read_open, "archive_read_open")
  PELLORA_ARCHIVE_FIND(read_next_header, "archive_read_next_header")
  PELLORA_ARCHIVE_FIND(read_data, "archive_read_data")
  PELLORA_ARCHIVE_FIND(error_string, "archive_error_string")
  PELLORA_ARCHIVE_FIND(set_error, "archive_set_error")
#undef PELLORA_ARCHIVE_FIND
  if (missing) return fail(Error::message(fmt::format("libarchive lacks {}", missing)));
  g_api = api;
  return {};
}

LibraryHandle& library() {
  static auto* lib = new LibraryHandle("libarchive.so.13", open_archive, nullptr);  // outlives static users
  return *lib;
}

}  // namespace

Result<Use> acquire() {
  auto use = Use::acquire(library(), g_api);
  if (!use) return fail(Error::message(fmt::format("failed to initialise libarchive: {}", use.error().text)));
  return use;
}

}  // namespace pellora::common::archive_lib
