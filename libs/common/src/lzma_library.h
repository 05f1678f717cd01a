// liblzma, opened on demand like libarchive: only XZ entries need it, and the decoder is driven here
// so that its memory limit holds for every block it meets.
#pragma once

#include <lzma.h>

#include "pellora/common/on_demand_library.h"

namespace pellora::common::lzma_lib {

// The liblzma entry points the XZ decoder calls.
struct Api {
  decltype(&lzma_stream_decoder) stream_decoder;
  decltype(&lzma_code) code;
  decltype(&lzma_end) end;
  decltype(&lzma_memusage) memusage;
};

using Use = LibraryUse<Api>;

// Loads liblzma unless another Use holds it. Message error "failed to initialise liblzma: ..." when
// the library or an entry point cannot be found.
Result<Use> acquire();

}  // namespace pellora::common::lzma_lib
