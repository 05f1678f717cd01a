// vessa_vision: the camera sidecar. Runs `run` on one event loop; exit status 0 when it returns (or
// the program is stopped), 1 with the failure's text on standard error when it fails.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <opencv2/core/utils/logger.hpp>

#include "vision_run.h"

int main() {
  using namespace pellora::vision;
  // OpenCV reads OPENCV_LOG_LEVEL when the library loads, so setting the variable here would come too
  // late: tell its logger directly, before anything else uses the library.
  if (std::getenv("OPENCV_LOG_LEVEL") == nullptr) {
    ::setenv("OPENCV_LOG_LEVEL", "ERROR", 1);
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  }

  asio::io_context loop(1);
  asio::signal_set stop_signals(loop, SIGINT, SIGTERM, SIGHUP);
  stop_signals.async_wait([&loop](const boost::system::error_code& ec, int) {
    if (!ec) loop.stop();
  });

  std::optional<Status> outcome;
  VisionDeps deps;
  asio::co_spawn(loop, run(deps), [&](std::exception_ptr error, Status status) {
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const Cancelled&) {
        status = Status{};
      } catch (const std::exception& e) {
        status = pellora::common::fail(pellora::common::Error::message(e.what()));
      }
    }
    outcome = std::move(status);
    stop_signals.cancel();
  });
  loop.run();

  if (outcome && !*outcome) {
    std::fprintf(stderr, "%s\n", outcome->error().text.c_str());
    return 1;
  }
  return 0;
}
