// pellora-apply-update --job <file>: carries out an in-place overlay update that the supervisor
// prepared, then starts the supervisor again. Runs detached; reports only through its result files.
#include <cstdio>
#include <cstring>

#include "pellora/platform/std_streams.h"
#include "requests/overlay_run.h"

int main(int argc, char** argv) {
  pellora::platform::ensure_standard_streams();
  if (argc != 3 || std::strcmp(argv[1], "--job") != 0) {
    std::fprintf(stderr, "usage: pellora-apply-update --job <file>\n");
    return 2;
  }
  auto job = pellora::supervisor::read_overlay_job(argv[2]);
  if (!job) {
    std::fprintf(stderr, "pellora-apply-update: %s\n", job.error().text.c_str());
    return 1;
  }
  auto launch = [](const std::filesystem::path& program, const std::filesystem::path& cwd) -> pellora::common::Status {
    std::error_code ec;
    std::filesystem::current_path(cwd, ec);
    if (ec) return pellora::common::fail(pellora::common::Error::from_error_code(ec));
    return pellora::supervisor::start_detached(program, {});
  };
  auto result = pellora::supervisor::run_overlay(*job, launch);
  if (!result) {
    std::fprintf(stderr, "pellora-apply-update: %s\n", result.error().text.c_str());
    return 1;
  }
  return 0;
}
