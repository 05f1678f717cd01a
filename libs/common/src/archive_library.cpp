/*
 * Loads libarchive for the first Use acquired: the handle calls open_archive, which fills g_api,
 * the one table that every Use points to.
 */
#include "archive_library.h"

#include <fmt/format.h>

namespace pellora::common::archive_lib {
namespace {

Api g_api{};

Status open_archive(void* handle) {
  Api api{};
  SymbolFinder symbols(handle);
  symbols.find("archive_read_new", api.read_new)
      .find("archive_read_free", api.read_free)
      .find("archive_read_support_format_zip_streamable", api.read_support_format_zip_streamable)
      .find("archive_read_open", api.read_open)
      .find("archive_read_next_header", api.read_next_header)
      .find("archive_read_data", api.read_data)
      .find("archive_error_string", api.error_string)
      .find("archive_set_error", api.set_error);
  if (auto s = symbols.status("libarchive"); !s) return s;
  // Copied only once every name was found, so a failed load leaves no half-filled table.
  g_api = api;
  return {};
}

LibraryHandle& library() {
  static auto* lib = new LibraryHandle("libarchive.so.13", open_archive, nullptr);  // outlives static users
  return *lib;
}

}  // namespace

Result<Use> acquire() {
  // g_api may still be empty here; the Use keeps its address, and opening the library fills it.
  auto use = Use::acquire(library(), g_api);
  if (!use) return fail(Error::message(fmt::format("failed to initialise libarchive: {}", use.error().text)));
  return use;
}

}  // namespace pellora::common::archive_lib
