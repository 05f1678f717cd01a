/*
 * Checks extract_zip_safe and zip_entry_relative_path with archives made at run time. 7-Zip
 * supplies real compressed entries, the byte-level ZIP writer supplies odd names, attributes and
 * checksums, and the XZ helpers further down supply streams with chosen dictionary sizes. Tests
 * that unpack do so below their own scratch folder, then compare the returned status with what is
 * on disk, including what a refusal must not leave behind. `7z` has to be on the PATH for the
 * tests that pack with it. The largest-allocation counter is shared state and is reset before each
 * extraction that reads it.
 */
#include "pellora/common/zip_extract.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zstd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "pellora/testing/zip_writer.h"
#include "support/scratch.h"

using namespace pellora::common;
using pellora::testing::build_zip;
using pellora::testing::write_zip;
using pellora::testing::ZipItem;
namespace fs = std::filesystem;

namespace {

using Scratch = pellora::testing::ScratchDir;
using pellora::testing::read_text;
using pellora::testing::write_text;

// Data that exercises what Deflate64 adds over deflate: matches farther back than 32 KiB and matches
// longer than 258 bytes, between stretches of random and text-like bytes.
std::string deflate64_payload() {
  // The fixed seed makes the payload the same on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string random_block(50000, '\0');
  for (auto& c : random_block) c = static_cast<char>(rng());
  std::string text;
  const char* words[] = {"model ", "vision ", "kiosk ", "family ", "board ", "pellora ", "\n"};
  while (text.size() < 120000) text += words[rng() % 7];
  // The second random block starts 50000 + 12000 = 62000 bytes after the first: too far for
  // deflate's 32768-byte window, but within Deflate64's 65536. The run of 300000 equal bytes
  // invites the long matches.
  std::string out = random_block + text.substr(0, 12000) + random_block + std::string(300000, 'z') + text;
  // This repeat lies more than 400000 bytes behind its source, so only methods with a larger
  // window can use it.
  out += random_block.substr(0, 20000);
  return out;
}

// Names of the files a fixture holds, and a listing of the unpacked folder in the same form.
std::map<std::string, std::string> fixture_files() {
  // The nested name makes the extractor create parent folders, and the empty file covers an entry
  // without any bytes.
  return {
      {"payload.bin", deflate64_payload()}, {"sub/dir/notes.txt", "Vision-Modell wird geprueft\n"}, {"empty.txt", ""}};
}

std::map<std::string, std::string> listing(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Folders are left out, so an empty one does not show in the comparison. generic_string()
    // gives forward slashes, as the fixture's keys have.
    if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = read_text(e.path());
  }
  return out;
}

// The method of the central-directory entry named `name`.
std::uint16_t method_of(const fs::path& zip, const std::string& name) {
  const std::string bytes = read_text(zip);
  auto u16 = [&](std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  // The search resumes one byte further on, since the four signature bytes may also turn up by
  // chance inside compressed data.
  for (std::size_t i = bytes.find("PK\x01\x02"); i != std::string::npos; i = bytes.find("PK\x01\x02", i + 1)) {
    // Offsets within a central header: 10 is the method, 28 the name's length and 46 the name
    // itself. Checking the length too keeps a longer name with the same beginning from matching.
    if (bytes.compare(i + 46, name.size(), name) == 0 && u16(i + 28) == name.size()) return u16(i + 10);
  }
  // No case expects this value, so a missing entry fails the caller's comparison.
  return 0xFFFF;
}

// Packs `files` with 7-Zip's ZIP writer using `method`.
fs::path seven_zip(const fs::path& dir, const std::string& method, const std::map<std::string, std::string>& files) {
  const fs::path src = dir / ("src-" + method);
  std::set<std::string> top;
  for (const auto& [name, data] : files) {
    write_text(src / name, data);
    // Only the first path component is handed to 7z: "sub/dir/notes.txt" becomes "sub", which 7z
    // packs with everything below it. The set keeps two files in one folder from naming it twice.
    top.insert(fs::path(name).begin()->string());
  }
  fs::path zip = dir / (method + ".zip");
  // Changing into the source folder keeps the stored names relative to it. Paths are only wrapped
  // in single quotes, so none of them may contain one.
  std::string cmd = "cd '" + src.string() + "' && 7z a -bd -y -tzip -mm=" + method + " -mx=9 '" + zip.string() + "'";
  for (const auto& t : top) cmd += " '" + t + "'";
  cmd += " >/dev/null 2>&1";
  // ASSERT_ macros return without a value and cannot be used in a function that returns one, so a
  // failed 7z run is recorded here and the caller carries on.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return zip;
}

std::string zstd_compress(const std::string& data) {
  // ZSTD_compressBound is the worst case, so the output always has room; the string is cut to the
  // real length afterwards.
  std::string out(ZSTD_compressBound(data.size()), '\0');
  const size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
  EXPECT_FALSE(ZSTD_isError(n));
  out.resize(n);
  return out;
}

bool has_temp_files(const fs::path& root) {
  // The iterator throws when `root` does not exist, so callers rely on the extractor having
  // created the target folder even though it failed.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().filename().string().starts_with(".pellora-unzip-")) return true;
  }
  return false;
}

}  // namespace

TEST(ZipExtract, UnpacksEveryMethodWithSevenZip) {
  Scratch dir;
  const auto files = fixture_files();
  struct Case {
    const char* method;
    std::uint16_t id;
  } cases[] = {{"Copy", 0}, {"Deflate", 8}, {"Deflate64", 9}, {"BZip2", 12}, {"LZMA", 14}, {"PPMd", 98}, {"XZ", 95}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    const fs::path zip = seven_zip(dir / "in", c.method, files);
    // Confirms that 7-Zip really used the requested method. Had it picked another, the test would
    // pass without reaching the decoder it is meant for.
    ASSERT_EQ(method_of(zip, "payload.bin"), c.id);
    const fs::path out = dir / "out" / c.method;
    auto s = extract_zip_safe(zip, out);
    ASSERT_TRUE(s) << s.error().text;
    // Comparing whole maps catches extra files as well as missing or altered ones.
    EXPECT_EQ(listing(out), files);
  }
}

TEST(ZipExtract, UnpacksZstdAndFolders) {
  Scratch dir;
  const std::string data = deflate64_payload();
  // Method 93 is Zstandard. The backslash in the name must act as a folder separator, which the
  // read of models/face.onnx below confirms.
  ZipItem zstd{.name = "models\\face.onnx", .data = data, .method = 93, .packed = zstd_compress(data)};
  write_zip(dir / "z.zip", {ZipItem{.name = "models/"}, ZipItem{.name = "empty\\dir\\"}, zstd,
                            ZipItem{.name = "a\\..\\b.txt", .data = "b"}, ZipItem{.name = "./c/./d.txt", .data = "d"}});
  auto s = extract_zip_safe(dir / "z.zip", dir / "out");
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(read_text(dir / "out/models/face.onnx"), data);
  EXPECT_TRUE(fs::is_directory(dir / "out/empty/dir"));
  EXPECT_EQ(read_text(dir / "out/b.txt"), "b");
  // The `..` is resolved within the name before anything is created, so the folder `a` it steps
  // out of never appears.
  EXPECT_FALSE(fs::exists(dir / "out/a"));
  EXPECT_EQ(read_text(dir / "out/c/d.txt"), "d");
  // libarchive decoded the zstd entry and was closed again afterwards.
  void* archive_lib = ::dlopen("libarchive.so.13", RTLD_NOW | RTLD_NOLOAD);
  // With RTLD_NOLOAD, dlopen gives a handle only for a library that is already loaded, so null
  // shows that the extractor let go of it.
  EXPECT_EQ(archive_lib, nullptr);
  // A handle obtained this way adds a reference, which has to be given back even when the check
  // has failed.
  if (archive_lib) ::dlclose(archive_lib);
}

TEST(ZipExtract, EntryNamesAsRelativePaths) {
  // One letter before a colon counts as a drive, so "x:y/z" is refused while "ab:c" is an ordinary
  // name. `..` is fine as long as it never climbs above the start: "a\\..\\b" gives "b", but
  // "a/../../x" escapes.
  struct Case {
    std::string name;
    std::optional<std::string> path;  // nullopt: escapes
  } cases[] = {
      {"a/b.txt", "a/b.txt"},
      {"a\\b\\c", "a/b/c"},
      {"a\\..\\b", "b"},
      {"a/./b/", "a/b"},
      {"a/../", ""},
      {"../x", std::nullopt},
      {"..\\x", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\x", std::nullopt},
      {"\\\\server\\share\\x", std::nullopt},
      {"C:x", std::nullopt},
      {"c:\\x", std::nullopt},
      {"a/../../x", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"a/b/../../..", std::nullopt},
      {"x:y/z", std::nullopt},
      {"ab:c", "ab:c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = zip_entry_relative_path(c.name);
    // An empty path is a success and differs from nullopt: "a/../" names the target folder itself.
    if (c.path) {
      ASSERT_TRUE(r) << r.error().text;
      EXPECT_EQ(r->generic_string(), *c.path);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text, kZipEntryEscapes);
      EXPECT_EQ(r.error().kind, ErrorKind::Message);
    }
  }
}

TEST(ZipExtract, RefusesEntriesThatLeaveTheTarget) {
  Scratch dir;
  const char* names[] = {"../outside.txt",  "..\\outside.txt",       "/tmp/outside.txt",
                         "C:\\outside.txt", "sub/../../outside.txt", "\\\\host\\share\\outside.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // The target sits one level below `t`, so a name that climbs one step would land at
    // t/outside.txt, where the check below looks for it.
    const fs::path target = dir / "t" / "target";
    // Clearing all of `t` also removes anything an earlier name left beside the target.
    fs::remove_all(dir / "t");
    write_zip(dir / "bad.zip", {ZipItem{.name = "first.txt", .data = "1"}, ZipItem{.name = name, .data = "evil"},
                                ZipItem{.name = "last.txt", .data = "3"}});
    auto s = extract_zip_safe(dir / "bad.zip", target);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text, kZipEntryEscapes);
    // Entries are handled in order and the first bad one ends the run: what came before it stays,
    // what follows is not written.
    EXPECT_EQ(read_text(target / "first.txt"), "1");
    EXPECT_FALSE(fs::exists(target / "last.txt"));
    EXPECT_FALSE(fs::exists(dir / "t" / "outside.txt"));
    EXPECT_FALSE(fs::exists("/tmp/outside.txt"));
  }
}

TEST(ZipExtract, NeverCreatesOrFollowsLinks) {
  Scratch dir;
  const fs::path outside = dir / "outside";
  fs::create_directories(outside);
  write_text(outside / "victim.txt", "keep");

  // A link entry is refused and nothing is made for it.
  write_zip(dir / "link.zip",
            {ZipItem{.name = "link", .data = outside.string(), .external_attributes = 0120777u << 16}});
  // The mode 0120777 is octal: 0120000 marks a symbolic link and 0777 is its permissions. The
  // shift puts it in the upper 16 bits, where the Unix mode belongs.
  auto s = extract_zip_safe(dir / "link.zip", dir / "t1");
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().text.find("symbolic link"), std::string::npos) << s.error().text;
  // symlink_status looks at the link itself, so even one pointing nowhere would be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "t1/link")));

  // A link already in the target is not a way out.
  fs::create_directories(dir / "t2");
  // "escape/victim.txt" is harmless as a name and only leaves the target through this link on
  // disk, so checking names alone would not catch it.
  fs::create_directory_symlink(outside, dir / "t2/escape");
  write_zip(dir / "through.zip", {ZipItem{.name = "escape/victim.txt", .data = "evil"}});
  s = extract_zip_safe(dir / "through.zip", dir / "t2");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text, kZipEntryEscapes);
  EXPECT_EQ(read_text(outside / "victim.txt"), "keep");

  // A link standing where a file goes is replaced, not written through.
  fs::create_directories(dir / "t3");
  fs::create_symlink(outside / "victim.txt", dir / "t3/file.txt");
  write_zip(dir / "over.zip", {ZipItem{.name = "file.txt", .data = "new"}});
  s = extract_zip_safe(dir / "over.zip", dir / "t3");
  ASSERT_TRUE(s) << s.error().text;
  // The name must now belong to a regular file. Writing through the link would have kept it a link
  // and changed victim.txt.
  EXPECT_FALSE(fs::is_symlink(dir / "t3/file.txt"));
  EXPECT_EQ(read_text(dir / "t3/file.txt"), "new");
  EXPECT_EQ(read_text(outside / "victim.txt"), "keep");
}

TEST(ZipExtract, DamagedEntriesLeaveNoFile) {
  Scratch dir;
  const std::string data = deflate64_payload();
  const std::string deflated = pellora::testing::raw_deflate(data);
  std::string broken_deflate = deflated;
  // XOR with a non-zero value is certain to change the byte.
  broken_deflate[deflated.size() / 2] ^= 0x55;
  // An item without its own `crc` gets the true checksum of `data`, so in those cases the packed
  // bytes or the method alone cause the failure.
  struct Case {
    const char* what;
    ZipItem item;
  } cases[] = {
      {"stored, wrong CRC", ZipItem{.name = "f.bin", .data = data, .crc = 1234}},
      {"deflate, wrong CRC", ZipItem{.name = "f.bin", .data = data, .method = 8, .packed = deflated, .crc = 1}},
      {"deflate, damaged", ZipItem{.name = "f.bin", .data = data, .method = 8, .packed = broken_deflate}},
      {"deflate, cut short", ZipItem{.name = "f.bin", .data = data, .method = 8, .packed = deflated.substr(0, 1000)}},
      {"zstd, wrong CRC",
       ZipItem{.name = "f.bin", .data = data, .method = 93, .packed = zstd_compress(data), .crc = 9}},
      {"unknown method", ZipItem{.name = "f.bin", .data = data, .method = 77, .packed = "xx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "out");
    write_zip(dir / "bad.zip", {c.item});
    auto s = extract_zip_safe(dir / "bad.zip", dir / "out");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind, ErrorKind::Message) << s.error().text;
    // A wrong checksum is only known after the last byte, when output may already be on disk, so
    // both the final name and the temporary one are checked.
    EXPECT_FALSE(fs::exists(dir / "out/f.bin"));
    EXPECT_FALSE(has_temp_files(dir / "out"));
  }
}

TEST(ZipExtract, DamagedDeflate64AndSevenZipEntriesFail) {
  Scratch dir;
  const auto files = std::map<std::string, std::string>{{"payload.bin", deflate64_payload()}};
  for (const char* method : {"Deflate64", "BZip2", "PPMd"}) {
    SCOPED_TRACE(method);
    fs::remove_all(dir / "in");
    const fs::path zip = seven_zip(dir / "in", method, files);
    std::string bytes = read_text(zip);
    // Flip bytes in the middle of the compressed data (the archive holds one entry).
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 8; ++i) bytes[i] ^= 0x5A;
    write_text(zip, bytes);
    fs::remove_all(dir / "out");
    auto s = extract_zip_safe(zip, dir / "out");
    // Neither kind nor wording is checked here, since the three formats can trip over the flipped
    // bytes in different ways.
    ASSERT_FALSE(s);
    EXPECT_FALSE(fs::exists(dir / "out/payload.bin"));
    EXPECT_FALSE(has_temp_files(dir / "out"));
  }
}

TEST(ZipExtract, DamagedArchives) {
  Scratch dir;
  // The sound archive has 113 bytes: 40 for the local entry (30 + 5 + 5), 51 for the directory (46
  // + 5) and 22 for the end record. "directory cut" drops bytes 83 to 90, so the end record still
  // promises 51 directory bytes where 43 are left.
  const std::string good = build_zip({ZipItem{.name = "a.txt", .data = "hello"}});
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"not a zip", std::string(100, 'x')},
      {"cut before the directory", good.substr(0, 30)},
      {"directory cut", good.substr(0, good.size() - 30) + good.substr(good.size() - 22)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(dir / "bad.zip", c.bytes);
    auto s = extract_zip_safe(dir / "bad.zip", dir / "out");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind, ErrorKind::Message) << s.error().text;
  }
  auto missing = extract_zip_safe(dir / "missing.zip", dir / "out");
  ASSERT_FALSE(missing);
  // A file that cannot be opened is an Io error, unlike an archive that opens but makes no sense,
  // which is a Message.
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
}

TEST(ZipExtract, ArchivesAskingForTooMuchAreRefusedBeforeAnythingIsWritten) {
  Scratch dir;
  const std::string data(4 << 20, 'a');  // deflates to a few KiB
  const ZipItem stream{.name = "a.bin", .data = data, .method = 8, .packed = pellora::testing::raw_deflate(data)};
  std::vector<ZipItem> listed_often{stream};
  for (int i = 1; i < 20; ++i) {
    ZipItem again = stream;
    again.name = "copy" + std::to_string(i) + ".bin";
    // Index 0 is the first item, so all the copies point at its one stream: twenty entries of 4
    // MiB claim 80 MiB from a few KiB. Their names differ, so the overlap is the reason for
    // refusal and not a repeated name.
    again.reuses_local_of = 0;
    listed_often.push_back(again);
  }
  // Two parts of 600 bytes add up to 1200: a limit of 1000 refuses them, while a limit of exactly
  // 1200 lets them through, so the limit is inclusive.
  const ZipItem part{.name = "p1.bin", .data = std::string(600, 'x')};
  ZipItem part2 = part;
  part2.name = "p2.bin";
  // ZIP's LZMA header: version 9.20, five bytes of properties, a dictionary of 4 GiB - 1.
  const ZipItem lzma{.name = "l.bin",
                     .data = "x",
                     .method = 14,
                     .packed = std::string("\x09\x14\x05\x00\x5d\xff\xff\xff\xff", 9) + std::string(16, '\0')};
  struct Case {
    const char* what;
    std::vector<ZipItem> items;
    ZipLimits limits;
    std::string error;  // empty: unpacks
  } cases[] = {
      {"one stream listed twenty times", listed_often, {}, "overlap"},
      {"more than the caller allows",
       {part, part2},
       {.max_total_bytes = 1000},
       "zip archive unpacks to 1200 bytes, above the limit of 1000 bytes"},
      {"exactly what the caller allows", {part, part2}, {.max_total_bytes = 1200}, ""},
      {"a huge LZMA dictionary",
       {lzma},
       {},
       "zip entry l.bin: LZMA dictionary of 4294967295 bytes is above the limit of 67108864 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "out");
    write_zip(dir / "z.zip", c.items);
    auto s = extract_zip_safe(dir / "z.zip", dir / "out", c.limits);
    if (c.error.empty()) {
      ASSERT_TRUE(s) << s.error().text;
      EXPECT_EQ(read_text(dir / "out/p2.bin"), std::string(600, 'x'));
      continue;
    }
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind, ErrorKind::Message);
    EXPECT_NE(s.error().text.find(c.error), std::string::npos) << s.error().text;
    // Even the target folder must be missing, which shows that the limits are checked before the
    // extractor touches the disk.
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

TEST(ZipExtract, ReplacesExistingFilesAndKeepsOthers) {
  Scratch dir;
  write_text(dir / "out/a.txt", "old");
  write_text(dir / "out/other.txt", "other");
  write_zip(dir / "z.zip", {ZipItem{.name = "a.txt", .data = "new"}});
  ASSERT_TRUE(extract_zip_safe(dir / "z.zip", dir / "out"));
  EXPECT_EQ(read_text(dir / "out/a.txt"), "new");
  EXPECT_EQ(read_text(dir / "out/other.txt"), "other");
}

namespace {

// Writes an integer as XZ does: seven bits per byte, lowest first, with the top bit set while more
// follow. 300 becomes 0xAC 0x02, and zero still takes one byte.
void xz_vli(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// Counts from the start of `out`, so the string must begin on a four-byte boundary of the stream.
void pad4(std::string& out) {
  while (out.size() % 4 != 0) out.push_back('\0');
}

// One XZ block without integrity check (the LZMA2 dictionary byte: 20 is 4 MiB, 37 is 1.5 GiB, 40 is
// 4 GiB - 1), holding `data` (at most 64 KiB) in one uncompressed LZMA2 chunk, padded to four bytes.
// `sized`: the header declares the compressed size. `unpadded` gets the block's size for the index.
std::string xz_block(unsigned char dictionary, const std::string& data, bool sized, std::uint64_t& unpadded) {
  using pellora::testing::zip_crc;
  using pellora::testing::zip_put32;
  // The chunk is a control byte, the length minus one with its high byte first, the data, and a
  // zero that ends the LZMA2 data. For 17 bytes the length field is 0x00 0x10. `data` must not be
  // empty, or the subtraction wraps round.
  std::string chunk = "\x01";
  chunk.push_back(static_cast<char>((data.size() - 1) >> 8));
  chunk.push_back(static_cast<char>((data.size() - 1) & 0xff));
  chunk += data;
  chunk.push_back('\0');
  // Holds the place of the size byte, which is known only after padding.
  std::string header = "?";
  header.push_back(static_cast<char>(sized ? 0x40 : 0x00));  // one filter
  if (sized) xz_vli(header, chunk.size());
  header += "\x21\x01";
  header.push_back(static_cast<char>(dictionary));
  pad4(header);
  // Without a declared size the header has 5 bytes, padded to 8, so the byte is 2. That matches
  // the formula with the CRC counted: 12 / 4 - 1 = 2.
  header[0] = static_cast<char>(header.size() / 4);  // (size with CRC) / 4 - 1
  zip_put32(header, zip_crc(header));
  std::string out = header + chunk;
  // Taken before padding, because the index records sizes without it: 12 header bytes and 21 chunk
  // bytes give 33, while the block fills 36.
  unpadded = out.size();
  pad4(out);
  return out;
}

// One XZ stream without integrity check around `blocks` (as xz_block makes them), with an index that
// lists `records`: each one's unpadded size and its uncompressed size.
std::string xz_wrap(const std::string& blocks, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& records) {
  using pellora::testing::zip_crc;
  using pellora::testing::zip_put32;
  // The explicit length is needed because both bytes are NUL; a plain literal would give an empty
  // string.
  const std::string flags("\0\0", 2);
  std::string out = {'\xfd', '7', 'z', 'X', 'Z', '\0'};
  out += flags;
  zip_put32(out, zip_crc(flags));
  out += blocks;
  std::string index("\0", 1);
  xz_vli(index, records.size());
  for (auto [unpadded, uncompressed] : records) {
    xz_vli(index, unpadded);
    xz_vli(index, uncompressed);
  }
  pad4(index);
  zip_put32(index, zip_crc(index));
  out += index;
  std::string footer;
  // The footer stores the index length in units of four, less one. A single record of 33 and 17
  // makes an index of 4 bytes plus 4 of CRC, stored as 8 / 4 - 1 = 1.
  zip_put32(footer, static_cast<std::uint32_t>(index.size() / 4 - 1));
  footer += flags;
  // The CRC stands before the fields it covers, so these are gathered in `footer` first.
  zip_put32(out, zip_crc(footer));
  out += footer + "YZ";
  return out;
}

// One XZ stream with a block per entry of `dictionaries`, each holding `data`, listed as they are.
std::string xz_stream(const std::vector<unsigned char>& dictionaries, const std::string& data, bool sized) {
  std::string blocks;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> records;
  for (unsigned char dictionary : dictionaries) {
    std::uint64_t unpadded = 0;
    // Each block comes back padded to four bytes, so they can simply be joined. The call also
    // fills `unpadded`, so it has to come before the record is added.
    blocks += xz_block(dictionary, data, sized, unpadded);
    records.emplace_back(unpadded, data.size());
  }
  return xz_wrap(blocks, records);
}

}  // namespace

TEST(ZipExtract, XzDictionariesAreCappedInEveryBlockAndStream) {
  Scratch dir;
  const std::string data = "Familienkalender\n";
  // XZ allows zero bytes between joined streams only in multiples of four.
  const std::string padding(4, '\0');
  const std::string sane = xz_stream({20}, data, false);
  std::string damaged_footer = sane;
  // Spoils the last byte of the closing "YZ" mark and leaves the rest of the stream sound.
  damaged_footer.back() = 'X';
  // An even dictionary byte b stands for 2 << (b / 2 + 11) bytes: 28 gives 2 << 25 = 67108864,
  // exactly the limit and still accepted, and 38 gives 2 << 30 = 2147483648. The value 40 is the
  // special case of 4 GiB - 1.
  struct Case {
    const char* what;
    std::string packed;
    std::string error;  // empty: unpacks
  } cases[] = {
      {"one block of 4 MiB", sane, ""},
      {"a block of 64 MiB, the limit, through the decoder too", xz_stream({28}, data, false), ""},
      {"one block of 4 GiB", xz_stream({40}, data, false),
       "zip entry x.bin: XZ dictionary of 4294967295 bytes is above the limit of 67108864 bytes"},
      {"the second block asks for 2 GiB", xz_stream({20, 38}, data, false),
       "zip entry x.bin: XZ dictionary of 2147483648 bytes is above the limit of 67108864 bytes"},
      {"blocks that declare their size", xz_stream({20, 40}, data, true), "XZ dictionary of 4294967295 bytes"},
      {"the second stream asks for 4 GiB", sane + padding + xz_stream({40}, data, false),
       "XZ dictionary of 4294967295 bytes"},
      {"a damaged footer", damaged_footer, "zip entry x.bin: XZ data damaged (stream footer)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "out");
    // The declared size and CRC are those of a single block. The cases with more blocks hold twice
    // as much, but their dictionaries are refused before that could matter.
    write_zip(dir / "z.zip", {ZipItem{.name = "x.bin", .data = data, .method = 95, .packed = c.packed}});
    auto s = extract_zip_safe(dir / "z.zip", dir / "out");
    if (c.error.empty()) {
      ASSERT_TRUE(s) << s.error().text;
      EXPECT_EQ(read_text(dir / "out/x.bin"), data);
      continue;
    }
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind, ErrorKind::Message);
    EXPECT_NE(s.error().text.find(c.error), std::string::npos) << s.error().text;
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

// A sanitizer's runtime tells of every allocation to a hook installed here; without one (a build
// without sanitizers) the function is missing and allocations are not watched.
extern "C" int __sanitizer_install_malloc_and_free_hooks(  // NOLINT(bugprone-reserved-identifier): runtime's name
    void (*on_malloc)(const volatile void*, std::size_t), void (*on_free)(const volatile void*)) __attribute__((weak));

namespace {

// Atomic because the hook runs in whichever thread allocates.
std::atomic<std::size_t> g_largest_allocation{0};

void note_allocation(const volatile void*, std::size_t size) {
  std::size_t largest = g_largest_allocation.load();
  // A failed exchange reloads `largest`, so the loop ends once this size is stored or another
  // thread has stored one at least as large. The hook must not allocate, as that would call it
  // again.
  while (size > largest && !g_largest_allocation.compare_exchange_weak(largest, size)) {
  }
}
// The hooks are installed as a pair, so this one exists only to fill the second place.
void note_free(const volatile void*) {}

bool watching_allocations() {
  // The weak symbol is null without a sanitizer runtime, so that test must come before the call.
  // Being static, the result is worked out once and the hooks are not installed a second time.
  static const bool watching = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                               __sanitizer_install_malloc_and_free_hooks(note_allocation, note_free) != 0;
  return watching;
}

}  // namespace

TEST(ZipExtract, XzBlocksTheIndexDoesNotShowAreHeldToTheDictionaryLimit) {
  Scratch dir;
  const std::string data = "Familienkalender\n";
  std::uint64_t first = 0;
  std::uint64_t hidden = 0;
  std::uint64_t decoy = 0;
  // Blocks without sizes in their headers: only decoding finds where each one ends.
  const std::string small = xz_block(20, data, false, first);
  const std::string huge = xz_block(37, data, false, hidden);  // a 1.5 GiB dictionary
  const std::string third = xz_block(20, data, false, decoy);
  // Each block fills 36 bytes, 33 of them unpadded, so the forged record says 36 + 33 = 69 and
  // spans two blocks as if they were one. The index still adds up to the stream's length and to 34
  // unpacked bytes, so nothing in it points to the second block or its dictionary.
  struct Case {
    const char* what;
    std::string packed;
  } cases[] = {
      {"the first block's index record also covers the second", xz_wrap(small + huge, {{small.size() + hidden, 34}})},
      {"the first block ends early and the index points past the second at a third",
       xz_wrap(small + huge + third, {{small.size() + hidden, 17}, {decoy, 17}})},
  };
  const bool watching = watching_allocations();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "out");
    write_zip(dir / "z.zip", {ZipItem{.name = "x.bin", .data = data + data, .method = 95, .packed = c.packed}});
    // Reset right before the extraction, so that building the archive and earlier cases do not
    // count.
    g_largest_allocation = 0;
    auto s = extract_zip_safe(dir / "z.zip", dir / "out");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind, ErrorKind::Message);
    EXPECT_NE(s.error().text.find("zip entry x.bin: XZ dictionary is above the limit of 67108864 bytes"),
              std::string::npos)
        << s.error().text;
    // Only the file is checked and not the folder, because the hidden block comes to light during
    // decoding, when unpacking may already have begun.
    EXPECT_FALSE(fs::exists(dir / "out/x.bin"));
    if (watching) {
      // 128 MiB leaves room above the 64 MiB that a permitted dictionary may take, yet lies far
      // below the 1.5 GiB the hidden block asks for. An allocation made before the refusal would
      // therefore be caught.
      EXPECT_LT(g_largest_allocation.load(), std::size_t{128} << 20);
    }
  }
}
