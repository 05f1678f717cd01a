// Builds the application context on a thread of its own with an 8 MiB stack.
#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>

#include <fmt/format.h>

#include "pellora/kiosk/app_context.h"

namespace pellora::kiosk {

namespace {

// The caller blocks until the build ends. One ContextJob on its stack carries the assets in and
// brings back either a context or a failure text.
constexpr std::size_t kContextStack = std::size_t{8} * 1024 * 1024;

struct ContextJob {
  std::span<const PackedAsset> assets;
  std::optional<AppContext> context;
  std::string failure;
};

// An exception leaving a thread's start routine would end the process, so each one becomes text in
// the job.
void* build_context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->context.emplace(build_app_context(job->assets));
  } catch (const std::exception& ex) {
    job->failure = ex.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

}  // namespace

common::Result<AppContext> build_app_context_on_thread(std::span<const PackedAsset> assets) {
  ContextJob job{assets, std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread{};
  // pthread calls return their error number instead of setting errno, so rc keeps the first
  // failure for strerror.
  if (rc == 0) rc = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    return common::fail(
        common::Error::message(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(rc))));
  }
  pthread_setname_np(thread, "build-context");
  // The thread writes into this stack frame, so join before reading job or returning.
  pthread_join(thread, nullptr);
  if (!job.context) {
    return common::fail(common::Error::message(
        fmt::format("the generated application context failed during its creation: {}", job.failure)));
  }
  return std::move(*job.context);
}

}  // namespace pellora::kiosk
