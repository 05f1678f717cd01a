// The sidecar's standard output: JSON log lines and, over the standard-output transport, event lines.
// Every line is one JSON object, written whole and flushed at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "pellora/common/json_strict.h"

namespace pellora::vision {

using common::Json;
using common::OrderedJson;

// Where lines go (without their line break); tests replace it. The default writes the line and a
// line break to standard output in one write and flushes.
using LineSink = std::function<void(std::string_view line)>;

// Replaces the sink for the scope and restores the previous one afterwards.
class ScopedLineSink {
 public:
  explicit ScopedLineSink(LineSink sink);
  ~ScopedLineSink();
  ScopedLineSink(const ScopedLineSink&) = delete;
  ScopedLineSink& operator=(const ScopedLineSink&) = delete;

 private:
  LineSink previous_;
};

// Writes one line to the current sink.
void write_line(std::string_view line);

// One log line: `timestamp`, `component` "vision", `severity`, `message`, then `fields` in their order.
// `fields` must be an object (or null for none).
void log_info(std::string_view message, const OrderedJson& fields = OrderedJson());
void log_error(std::string_view message, const OrderedJson& fields = OrderedJson());

// A number rounded to `digits` decimals, as the log lines show measures.
double round_to(double value, int digits);

}  // namespace pellora::vision
