/*
 * Turns the text of core.ready.json into a CoreReady, stopping at the first fault, and fills the
 * result only after each field has passed its check.
 */
#include "children/core_ready_file.h"

#include <limits>

#include "pellora/common/json_strict.h"

namespace pellora::supervisor {

Result<CoreReady> parse_core_ready(std::string_view text) {
  auto json = common::parse_json_strict(text);
  if (!json) return fail(json.error());
  common::RecordReader r(*json, "core.ready.json", text);
  if (auto s = r.expect_object(); !s) return fail(s.error());
  CoreReady ready;
  auto pid = r.required_u64("pid");
  if (!pid) return fail(pid.error());
  // The reader delivers 64 bits, so the range is checked before the narrowing cast below; without
  // it 4294967296 would become pid 0.
  if (*pid > std::numeric_limits<std::uint32_t>::max()) return fail(r.error("`pid` is out of range"));
  auto http_url = r.required_string("httpUrl");
  if (!http_url) return fail(http_url.error());
  auto ws_url = r.required_string("wsUrl");
  if (!ws_url) return fail(ws_url.error());
  auto port = r.required_u64("port");
  if (!port) return fail(port.error());
  if (*port > std::numeric_limits<std::uint16_t>::max()) return fail(r.error("`port` is out of range"));
  // The Result wraps an optional: the test below catches a read error, while an absent version
  // passes through as an empty optional.
  auto version = r.optional_string("version");
  if (!version) return fail(version.error());
  ready.pid = static_cast<std::uint32_t>(*pid);
  ready.http_url = std::move(*http_url);
  ready.ws_url = std::move(*ws_url);
  ready.port = static_cast<std::uint16_t>(*port);
  ready.version = std::move(*version);
  return ready;
}

}  // namespace pellora::supervisor
