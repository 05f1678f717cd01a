// libarchive, opened on demand: only the rare ZIP methods (bzip2, LZMA, XZ, zstd, PPMd) need it,
// so programs map it and its dependencies (libxml2, ICU, the compressors) only while they decode one.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include "pellora/common/on_demand_library.h"

namespace pellora::common::archive_lib {

// The libarchive entry points the ZIP decoder calls.
struct Api {
  decltype(&archive_read_new) read_new;
  decltype(&archive_read_free) read_free;
  decltype(&archive_read_support_format_zip_streamable) read_support_format_zip_streamable;
  decltype(&archive_read_open) read_open;
  decltype(&archive_read_next_header) read_next_header;
  decltype(&archive_read_data) read_data;
  decltype(&archive_error_string) error_string;
  decltype(&archive_set_error) set_error;
};

using Use = LibraryUse<Api>;

// Loads libarchive unless another Use holds it. Message error "failed to initialise libarchive: ..."
// when the library or an entry point cannot be found.
Result<Use> acquire();

}  // namespace pellora::common::archive_lib
