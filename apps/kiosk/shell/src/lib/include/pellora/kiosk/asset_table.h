// Lookup of packed front-end files and the answer the shell's URL scheme gives for a request path.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/error.h"
#include "pellora/kiosk/packed_front_end.h"

namespace pellora::kiosk {

// A read-only view over packed files; safe to share between threads once built.
class AssetTable {
 public:
  explicit AssetTable(std::span<const PackedAsset> assets);

  // The packed file stored under exactly `path`, or nullptr.
  const PackedAsset* find(std::string_view path) const;
  // The unpacked bytes of the file under `path`, or nothing (missing or damaged).
  std::optional<std::string> lookup(std::string_view path) const;

  std::span<const PackedAsset> assets() const { return assets_; }

 private:
  std::vector<PackedAsset> assets_;  // sorted by path
};

// Unpacks one file. Fails when the stream is damaged or its size is not the recorded one.
common::Result<std::string> unpack_asset(const PackedAsset& asset);

struct ServedAsset {
  std::string served_path;  // the table key that answered ("/index.html" for unknown routes)
  std::string content_type;
  std::string body;
};

// The scheme's answer for a request path (the URL's path part, still percent-encoded):
// one trailing "/" removed, percent-decoded, then "/p", "/p.html", "/p/index.html" and "/index.html"
// tried in turn. Fails with "asset not found: <path>" only when the table lacks "/index.html".
common::Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path);

// Percent-decodes a URL path; sequences that do not form valid UTF-8 become U+FFFD.
std::string percent_decode_path(std::string_view path);

}  // namespace pellora::kiosk
