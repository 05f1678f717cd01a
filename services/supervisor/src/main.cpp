// pellora-supervisor: starts and keeps the Pellora system running. Takes no arguments.
#include "pellora/platform/std_streams.h"
#include "startup/supervisor_main.h"

int main() {
  pellora::platform::ensure_standard_streams();
  return pellora::supervisor::supervisor_main();
}
