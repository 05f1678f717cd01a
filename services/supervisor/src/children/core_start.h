// Starting the core and waiting until it has announced itself and answers its health check.
#pragma once

#include <chrono>
#include <cstdint>

#include "children/child_process.h"
#include "children/core_ready_file.h"
#include "clocks.h"
#include "runtime_state.h"

namespace pellora::supervisor {

inline constexpr std::chrono::milliseconds kReadyPollInterval{250};

// Deletes a stale core.ready.json, starts the core (without endpoints), writes STARTING, then every
// 250 ms looks for the ready file and, once there, asks GET {httpUrl}/api/v1/health (a new client
// each time) until a 2xx answer; then records the core's addresses, writes READY and returns the file.
// Errors: the spawn error; a runtime.json write error; "core did not become ready before timeout";
// Io (unreadable ready file), Json (invalid ready file), Http (no answer). A started core is left
// running on failure.
Result<CoreReady> start_core_and_wait(ChildRecord& core, const ChildLaunch& launch, RuntimeState& state,
                                      std::uint64_t timeout_seconds, const Clocks& clocks);

}  // namespace pellora::supervisor
