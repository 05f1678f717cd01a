/*
 * Opens liblzma on demand and hands out its entry points through a Use, wrapping load failures in
 * one message.
 */
#include "lzma_library.h"

#include <fmt/format.h>

namespace pellora::common::lzma_lib {
namespace {

Api g_api{};

Status open_lzma(void* handle) {
  Api api{};
  SymbolFinder symbols(handle);
  symbols.find("lzma_stream_decoder", api.stream_decoder)
      .find("lzma_code", api.code)
      .find("lzma_end", api.end)
      .find("lzma_memusage", api.memusage);
  if (auto s = symbols.status("liblzma"); !s) return s;
  // Published only once every symbol was found, so a failed open leaves the shared table as it
  // was.
  g_api = api;
  return {};
}

LibraryHandle& library() {
  static auto* lib = new LibraryHandle("liblzma.so.5", open_lzma, nullptr);  // outlives static users
  return *lib;
}

}  // namespace

Result<Use> acquire() {
  auto use = Use::acquire(library(), g_api);
  if (!use) return fail(Error::message(fmt::format("failed to initialise liblzma: {}", use.error().text)));
  return use;
}

}  // namespace pellora::common::lzma_lib
