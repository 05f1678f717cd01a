#include "program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/core/utils/logger.hpp>

namespace pellora::vision {

int vision_program(const VisionDeps& deps) {
  // OpenCV reads OPENCV_LOG_LEVEL when the library loads, so setting the variable here would come too
  // late: tell its logger directly, before anything else uses the library.
  if (std::getenv("OPENCV_LOG_LEVEL") == nullptr) {
    ::setenv("OPENCV_LOG_LEVEL", "ERROR", 1);
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  }
  // All image work runs on the event loop's thread. OpenCV's worker pool would only add threads that
  // spin between the small jobs of each cycle (several times the idle cost of the work itself).
  cv::setNumThreads(1);

  asio::io_context loop(1);
  // Commands are parsed on this thread beside the loop. A parse under way when the program is stopped
  // hands its result to the loop when it ends: the thread is stopped and joined while the loop still
  // exists (below, and by the order of destruction).
  asio::thread_pool parse_thread(1);
  VisionDeps program_deps = deps;
  program_deps.parse_executor = parse_thread.get_executor();
  asio::signal_set stop_signals(loop, SIGINT, SIGTERM, SIGHUP);
  stop_signals.async_wait([&loop](const boost::system::error_code& ec, int) {
    if (!ec) loop.stop();
  });

  std::optional<Status> outcome;
  asio::co_spawn(loop, run(program_deps), [&](const std::exception_ptr& error, Status status) {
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
  parse_thread.stop();
  parse_thread.join();

  if (outcome && !*outcome) {
    std::fprintf(stderr, "%s\n", outcome->error().text.c_str());
    return 1;
  }
  return 0;
}

}  // namespace pellora::vision
