/*
 * Judges whether a runtime library is present and which version it has. Two functions read the
 * captured output of a query command; the third asks the dynamic loader about the running process
 * itself. A query that did not start or exited non-zero counts as no answer.
 */
#include "pellora/platform/runtime_prerequisites.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <exception>

#include "pellora/common/utf8.h"

namespace pellora::platform {

bool reg_output_says_installed(const QueryOutput& out) {
  if (!out.started || out.exit_code != 0) return false;
  return common::utf8_lossy(out.stdout_bytes).find("0x1") != std::string::npos;
}

// Takes the last word of the first line holding "Version": "  Version  REG_SZ  v14.38\r\n" gives
// "v14.38".
std::optional<std::string> reg_output_version(const QueryOutput& out) {
  if (!out.started || out.exit_code != 0) return std::nullopt;
  std::string text = common::utf8_lossy(out.stdout_bytes);
  std::string_view rest(text);
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // A last line without a newline empties rest, which ends the loop.
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find("Version") == std::string_view::npos) continue;
    auto pieces = common::split_unicode_ws(line);
    return std::string(pieces.back());  // the line holds "Version", so there is at least one piece
  }
  return std::nullopt;
}

CppRuntimeStatus probe_cpp_runtime() {
  CppRuntimeStatus status;
  Dl_info info{};
  // std::terminate lives in the C++ runtime library; where it was loaded from names that library.
  if (::dladdr(reinterpret_cast<void*>(&std::terminate), &info) == 0 || info.dli_fname == nullptr) return status;
  status.installed = true;
  std::string path = info.dli_fname;
  // Resolving links exposes the full number: libstdc++.so.6 may lead to libstdc++.so.6.0.30,
  // giving "6.0.30". If it fails, the loader's own path is used.
  if (char* real = ::realpath(info.dli_fname, nullptr)) {
    path = real;
    ::free(real);
  }
  status.library = path;
  auto so = path.rfind(".so.");
  if (so != std::string::npos) status.version = path.substr(so + 4);
  return status;
}

}  // namespace pellora::platform
