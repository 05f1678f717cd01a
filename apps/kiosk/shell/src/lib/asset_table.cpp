/*
 * Serves files that are held in memory in Brotli form. serve_asset decodes a request path, tries
 * several names against the sorted table and unpacks the first hit, while lookup takes an exact
 * path with no decoding or fallback. Unpacked bytes are not kept, so a repeated request
 * decompresses again.
 */
#include "pellora/kiosk/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>

#include <fmt/format.h>

#include "pellora/common/utf8.h"
#include "pellora/kiosk/content_type.h"

namespace pellora::kiosk {

using common::Error;
using common::fail;
using common::Result;

AssetTable::AssetTable(std::span<const PackedAsset> assets) : assets_(assets.begin(), assets.end()) {
  // find does a binary search with the same comparison, so the order set here must hold for the
  // table's whole life.
  std::sort(assets_.begin(), assets_.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
}

const PackedAsset* AssetTable::find(std::string_view path) const {
  auto it = std::lower_bound(assets_.begin(), assets_.end(), path,
                             [](const PackedAsset& a, std::string_view p) { return a.path < p; });
  if (it == assets_.end() || it->path != path) return nullptr;
  return &*it;
}

std::optional<std::string> AssetTable::lookup(std::string_view path) const {
  const PackedAsset* asset = find(path);
  if (!asset) return std::nullopt;
  auto bytes = unpack_asset(*asset);
  // A damaged file looks the same as an absent one to callers of lookup; serve_asset passes the
  // error on.
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

Result<std::string> unpack_asset(const PackedAsset& asset) {
  std::string out(asset.unpacked_size, '\0');
  // Goes in as the room available and comes back as the bytes written. Data that unpacks to less
  // than the recorded size still ends in success, so the size is compared as well.
  std::size_t size = out.size();
  auto status = BrotliDecoderDecompress(asset.packed.size(), reinterpret_cast<const std::uint8_t*>(asset.packed.data()),
                                        &size, reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != asset.unpacked_size) {
    return fail(Error::message(fmt::format("packed file is damaged: {}", asset.path)));
  }
  return out;
}

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Decodes in one pass: "%41" gives 4 * 16 + 1 = 65, "A", and "%2541" gives "%41". A "%" without
// two hex digits after it is kept as it is.
std::string percent_decode_path(std::string_view path) {
  std::string raw;
  raw.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      int hi = hex_value(path[i + 1]);
      int lo = hex_value(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    raw += path[i];
  }
  // Repaired only after all escapes are joined, since one character can span several, as in
  // "%C3%A9".
  return common::utf8_lossy(raw);
}

Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode_path(request_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path.starts_with('/')) {
    path.erase(0, 1);
  }
  // "/docs/" has become "docs" here and tries "/docs", "/docs.html", "/docs/index.html" and then
  // "/index.html". An unknown path therefore gets the index page, and "asset not found" needs a
  // table without one.
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
  for (const std::string& candidate : candidates) {
    const PackedAsset* asset = table.find(candidate);
    if (!asset) continue;
    auto bytes = unpack_asset(*asset);
    if (!bytes) return fail(bytes.error());
    ServedAsset served;
    served.served_path = candidate;
    served.content_type = content_type_for(path, *bytes);
    served.body = std::move(*bytes);
    return served;
  }
  return fail(Error::message(fmt::format("asset not found: {}", path)));
}

}  // namespace pellora::kiosk
