// The one error type shared by the native programs, and the result alias built on it.
#pragma once

#include <expected>
#include <string>
#include <system_error>

#include <fmt/format.h>

namespace pellora::common {

// Which component an error came from. The display text never names the kind.
enum class ErrorKind { Message, Io, Json, Http, Sqlite };

struct Error {
  ErrorKind kind = ErrorKind::Message;
  std::string text;

  // The display form: the text alone, with no prefix and no kind name.
  const std::string& what() const { return text; }

  static Error message(std::string text) { return {ErrorKind::Message, std::move(text)}; }
  static Error io(std::string text) { return {ErrorKind::Io, std::move(text)}; }
  static Error json(std::string text) { return {ErrorKind::Json, std::move(text)}; }
  static Error http(std::string text) { return {ErrorKind::Http, std::move(text)}; }
  static Error sqlite(std::string text) { return {ErrorKind::Sqlite, std::move(text)}; }
  // An I/O error from an errno value, in the operating system's own words.
  static Error from_errno(int err);
  // An I/O error from a std::error_code.
  static Error from_error_code(const std::error_code& ec);
};

template <typename T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }

}  // namespace pellora::common

template <>
struct fmt::formatter<pellora::common::Error> : fmt::formatter<std::string> {
  auto format(const pellora::common::Error& e, format_context& ctx) const {
    return fmt::formatter<std::string>::format(e.text, ctx);
  }
};
