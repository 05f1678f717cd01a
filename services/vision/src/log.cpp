/*
 * Builds each log line as one JSON object and passes it to the current sink, which ScopedLineSink
 * can swap for a while. Sinks are swapped without a lock, and nested scopes must end in reverse
 * order to restore the right one.
 */
#include "log.h"

#include <cmath>
#include <cstdio>

#include "protocol.h"

namespace pellora::vision {
namespace {

void write_stdout(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

LineSink& current_sink() {
  static LineSink sink = write_stdout;
  return sink;
}

void log_line(std::string_view severity, std::string_view message, const OrderedJson& fields) {
  OrderedJson line = OrderedJson::object();
  line["timestamp"] = now_iso();
  line["component"] = "vision";
  line["severity"] = severity;
  line["message"] = message;
  // A field named like one of the four above replaces its value in place.
  if (fields.is_object()) {
    for (const auto& [key, value] : fields.items()) line[key] = value;
  }
  // Invalid UTF-8 becomes a replacement character; the default handler would throw.
  write_line(line.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

}  // namespace

ScopedLineSink::ScopedLineSink(LineSink sink) : previous_(std::move(current_sink())) {
  current_sink() = std::move(sink);
}
ScopedLineSink::~ScopedLineSink() { current_sink() = std::move(previous_); }

void write_line(std::string_view line) { current_sink()(line); }

void log_info(std::string_view message, const OrderedJson& fields) { log_line("info", message, fields); }
void log_error(std::string_view message, const OrderedJson& fields) { log_line("error", message, fields); }

// For example, 0.125 to 2 digits scales to 12.5, rounds to 12 and gives 0.12, while 0.375 gives
// 0.38.
double round_to(double value, int digits) {
  double scale = std::pow(10.0, digits);
  // Halves go to even (the default rounding mode).
  return std::nearbyint(value * scale) / scale;
}

}  // namespace pellora::vision
