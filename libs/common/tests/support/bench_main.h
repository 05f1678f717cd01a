// A benchmark's main: an exception that escapes the run ends it as a failed run, with one line on
// standard error, instead of ending the process in std::terminate.
#pragma once

#include <cstdio>
#include <exception>

namespace pellora::testing {

template <typename Run>
int bench_main(const char* name, Run&& run) noexcept {
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unknown exception\n", name);
  }
  return 1;
}

}  // namespace pellora::testing
