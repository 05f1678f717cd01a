// Media types of served front-end files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellora::kiosk {

// The media type recognised from a binary file's leading bytes, or nothing for text and unknown data.
std::optional<std::string> sniff_media_type(std::string_view bytes);

// The media type for the last dot-separated piece of `path`; unknown pieces and paths without a
// dot give "text/html".
std::string media_type_for_path(std::string_view path);

// The type the scheme answers: sniffed from the bytes, except that ".svg" paths and bytes with no
// recognised binary type follow the requested path.
std::string content_type_for(std::string_view requested_path, std::string_view bytes);

}  // namespace pellora::kiosk
