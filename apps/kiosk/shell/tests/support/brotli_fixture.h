// Packs small fixture files the way the build packs the front end.
#pragma once

#include <brotli/encode.h>

#include <deque>
#include <string>
#include <vector>

#include "pellora/kiosk/packed_front_end.h"

namespace pellora::kiosk::testing {

// Owns the paths and compressed bytes behind the asset list. Both are kept in deques because
// adding at the end leaves existing strings in place, so views into them stay valid; a vector
// could move them.
class FixtureAssets {
 public:
  void add(std::string path, const std::string& bytes) {
    // Holds the buffer's capacity on the way in and the compressed length after the call, hence
    // the resize below.
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
    std::string packed(size, '\0');
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                          reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                          reinterpret_cast<std::uint8_t*>(packed.data()));
    packed.resize(size);
    add_packed(std::move(path), std::move(packed), bytes.size());
  }
  // Takes the stream as it is, so a test can supply damaged data or a wrong unpacked size.
  void add_packed(std::string path, std::string packed, std::size_t unpacked_size) {
    paths_.push_back(std::move(path));
    streams_.push_back(std::move(packed));
    assets_.push_back({paths_.back(), streams_.back(), unpacked_size});
  }
  const std::vector<PackedAsset>& assets() const { return assets_; }

 private:
  std::deque<std::string> paths_;
  std::deque<std::string> streams_;
  std::vector<PackedAsset> assets_;
};

}  // namespace pellora::kiosk::testing
