/*
 * Runs inflate64 on real Deflate64 streams and on random bytes. seven_zip_deflate64 packs the
 * sample with the 7z command, which the first two tests need on the PATH, and cuts the raw stream
 * out of the ZIP file; inflate_all feeds it in pieces and collects the output. The random
 * generators have fixed seeds, so each run sees the same input.
 */
#include "pellora/common/deflate64.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace pellora::common;
namespace fs = std::filesystem;

namespace {

struct Unpacked {
  Result<std::uint64_t> result;
  std::string out;
};

// Runs the inflater over `input`, handing it out in pieces of `piece` bytes.
Unpacked inflate_all(const std::string& input, std::size_t piece, std::uint64_t max_output) {
  std::size_t at = 0;
  Unpacked u{std::uint64_t{0}, {}};
  InflateSource source = [&]() -> Result<std::span<const std::uint8_t>> {
    // Once the input is used up, n is 0 and the source keeps returning an empty span, which is how
    // a cut stream shows its end.
    const std::size_t n = std::min(piece, input.size() - at);
    std::span<const std::uint8_t> s(reinterpret_cast<const std::uint8_t*>(input.data()) + at, n);
    at += n;
    return s;
  };
  InflateSink sink = [&](std::span<const std::uint8_t> data) -> Status {
    u.out.append(reinterpret_cast<const char*>(data.data()), data.size());
    return {};
  };
  // `out` keeps what the sink received even when the result is an error; the garbage test measures
  // it.
  u.result = inflate64(source, sink, max_output);
  return u;
}

// A Deflate64 stream of `data` as 7-Zip writes it (the data of the only entry of its ZIP archive).
std::string seven_zip_deflate64(const std::string& data) {
  // The name holds only the process id, so calls within one process share the folder and each
  // clears it first.
  const fs::path dir = fs::temp_directory_path() / ("pellora-d64-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "d", std::ios::binary) << data;
  const std::string cmd = "cd '" + dir.string() + "' && 7z a -bd -y -tzip -mm=Deflate64 -mx=9 d.zip d >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "d.zip", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string zip = ss.str();
  fs::remove_all(dir);
  auto u16 = [&](std::size_t i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would become negative and
    // spoil the value.
    return static_cast<unsigned char>(zip[i]) | (static_cast<unsigned char>(zip[i + 1]) << 8);
  };
  auto u32 = [&](std::size_t i) {
    return static_cast<std::uint32_t>(u16(i)) | (static_cast<std::uint32_t>(u16(i + 2)) << 16);
  };
  // The first local header starts at byte 0 and has its method at 8. This catches an archiver that
  // picked another method before its data reaches the inflater.
  EXPECT_EQ(u16(8), 9);
  // The 30-byte header is followed by name and extra field: for the name "d" and no extra field
  // the data starts at 31. The compressed size stands at 18.
  const std::size_t start = 30 + u16(26) + u16(28);
  return zip.substr(start, u32(18));
}

std::string sample() {
  std::mt19937 rng(3);
  std::string random_block(40000, '\0');
  for (auto& c : random_block) c = static_cast<char>(rng());
  std::string text;
  while (text.size() < 50000) text += "abcdefghij"[rng() % 10];
  // 240000 bytes in all, several times the 65536-byte window of Deflate64. The random blocks start
  // 90000 and 110000 bytes apart, too far to be copied from one another, and the run of 70000
  // equal bytes is longer than a single match can be.
  return random_block + text + random_block + std::string(70000, 'q') + random_block;
}

}  // namespace

TEST(Deflate64, UnpacksSevenZipStreamsInAnyPieceSize) {
  const std::string data = sample();
  const std::string packed = seven_zip_deflate64(data);
  // Pieces of one byte make each code longer than a byte cross a boundary; the last size hands
  // over the whole stream at once.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, packed.size()}) {
    SCOPED_TRACE(piece);
    auto u = inflate_all(packed, piece, data.size());
    ASSERT_TRUE(u.result) << u.result.error().text;
    EXPECT_EQ(*u.result, data.size());
    EXPECT_TRUE(u.out == data);
  }
}

TEST(Deflate64, RefusesTruncatedAndOversizedOutput) {
  const std::string data = sample();
  const std::string packed = seven_zip_deflate64(data);
  // No input, a single byte, a cut in the middle and only the last byte missing: none may pass as
  // a complete stream.
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, packed.size() / 3, packed.size() - 1}) {
    SCOPED_TRACE(cut);
    auto u = inflate_all(packed.substr(0, cut), 4096, data.size());
    ASSERT_FALSE(u.result);
    EXPECT_EQ(u.result.error().kind, ErrorKind::Message);
  }
  // The stream is whole here, but the limit is one byte too small for it.
  auto small = inflate_all(packed, 4096, data.size() - 1);
  ASSERT_FALSE(small.result);
  EXPECT_NE(small.result.error().text.find("more data"), std::string::npos) << small.result.error().text;
}

TEST(Deflate64, GarbageNeverRunsAway) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::string junk(64 + rng() % 2000, '\0');
    for (auto& c : junk) c = static_cast<char>(rng());
    auto u = inflate_all(junk, 97, 1 << 20);
    // Random bytes may happen to form a valid stream, so success is allowed as long as the count
    // keeps to the limit.
    if (u.result) {
      EXPECT_LE(*u.result, 1u << 20);
    }
    // The sink may have received some bytes beyond the limit before the refusal; the test allows
    // 131072 of them, 1179648 in all.
    EXPECT_LE(u.out.size(), (1u << 20) + (1u << 17));
  }
}
