// Whether the C++ runtime the native programs need is installed.
//
// On Windows the answer comes from two registry queries (the "reg" tool's Installed and Version values);
// the rules that read that tool's output live here so that they stay testable on any platform. On
// Linux the probe looks at the C++ runtime library this very program is linked against.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellora::platform {

// What one run of a query tool gave.
struct QueryOutput {
  bool started = false;
  int exit_code = -1;
  std::string stdout_bytes;
};

// Installed: the tool ran, exited 0 and its output (UTF-8, lossy) contains "0x1" anywhere.
bool reg_output_says_installed(const QueryOutput& out);

// Version: the last white-space separated piece of the first output line containing "Version";
// none when the tool did not run, exited non-zero, or no line matches.
std::optional<std::string> reg_output_version(const QueryOutput& out);

struct CppRuntimeStatus {
  bool installed = false;
  std::optional<std::string> version;  // e.g. "6.0.30" for libstdc++.so.6.0.30
  std::optional<std::string> library;  // the library file the program uses
};

// Probes the C++ runtime library loaded into this process.
CppRuntimeStatus probe_cpp_runtime();

}  // namespace pellora::platform
