/*
 * Chooses the media type for a served file. The leading bytes are compared with known signatures
 * first, and the extension of the requested path decides when none fits; for ".svg" the bytes are
 * not looked at. Whatever stays unknown is served as text/html.
 */
#include "pellora/kiosk/content_type.h"

#include <array>
#include <utility>

#include "pellora/common/utf8.h"

namespace pellora::kiosk {

namespace {

bool starts_with_bytes(std::string_view bytes, std::string_view prefix) { return bytes.starts_with(prefix); }

}  // namespace

std::optional<std::string> sniff_media_type(std::string_view b) {
  using namespace std::string_view_literals;
  if (starts_with_bytes(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with_bytes(b, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with_bytes(b, "GIF87a"sv) || starts_with_bytes(b, "GIF89a"sv)) return "image/gif";
  // RIFF is a container used by other formats too, so the tag at bytes 8 to 11 decides. Bytes 4 to
  // 7 hold a length that varies and are skipped.
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF"sv && b.substr(8, 4) == "WEBP"sv) return "image/webp";
  // The sv suffix keeps the full length of four. As a plain C string this would end at its first
  // NUL and be an empty prefix, which matches any input.
  if (starts_with_bytes(b, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  // Two letters are a weak signature, so the 14 bytes of a bitmap file header are required too; a
  // short text such as "BMX" is not taken for an image.
  if (starts_with_bytes(b, "BM"sv) && b.size() >= 14) return "image/bmp";
  if (starts_with_bytes(b, "wOF2"sv)) return "font/woff2";
  if (starts_with_bytes(b, "wOFF"sv)) return "font/woff";
  if (starts_with_bytes(b, "\x00\x01\x00\x00\x00"sv)) return "font/ttf";
  if (starts_with_bytes(b, "OTTO"sv)) return "font/otf";
  // The literal is split because "\x00asm" would read the "a" as a further hex digit.
  if (starts_with_bytes(b, "\x00"
                           "asm"sv))
    return "application/wasm";
  if (starts_with_bytes(b, "%PDF"sv)) return "application/pdf";
  if (starts_with_bytes(b, "PK\x03\x04"sv)) return "application/zip";
  if (starts_with_bytes(b, "\x1f\x8b"sv)) return "application/gzip";
  if (starts_with_bytes(b, "OggS"sv)) return "audio/ogg";
  if (starts_with_bytes(b, "ID3"sv)) return "audio/mpeg";
  // The first four bytes are the size of the box, so the tag is looked for after them.
  if (b.size() >= 12 && b.substr(4, 4) == "ftyp"sv) return "video/mp4";
  if (starts_with_bytes(b, "\x1a\x45\xdf\xa3"sv)) return "video/webm";
  return std::nullopt;
}

std::string media_type_for_path(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"html", "text/html"},
      {"htm", "text/html"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"csv", "text/csv"},
      {"ico", "image/vnd.microsoft.icon"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
  }};
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: in "v1.2/page" the dot is at 2 and the slash
  // at 4, so there is no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return "text/html";
  // "LOGO.PNG" gives "png". A trailing dot gives an empty extension, which matches no entry and
  // falls through to text/html.
  const std::string ext = common::ascii_lower(path.substr(dot + 1));
  for (const auto& [piece, type] : kTypes) {
    if (piece == ext) return std::string(type);
  }
  return "text/html";
}

std::string content_type_for(std::string_view requested_path, std::string_view bytes) {
  if (!common::ascii_lower(requested_path).ends_with(".svg")) {
    // Content beats the name here: JPEG bytes requested as "photo.png" are served as image/jpeg,
    // while a script matching no signature goes by its "js" extension.
    if (auto sniffed = sniff_media_type(bytes)) return *sniffed;
  }
  return media_type_for_path(requested_path);
}

}  // namespace pellora::kiosk
