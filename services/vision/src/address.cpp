/*
 * Cuts an address into views, then either checks the pieces and copies them into a WsAddress or
 * joins some of them for logging. Both public functions start from split(), which never fails;
 * parse_ws_address turns what it found into errors.
 */
#include "address.h"

#include <charconv>

#include "pellora/common/utf8.h"

namespace pellora::vision {
using common::Error;
using common::fail;

namespace {

// Views into the text given to split(), so they must not outlive it.
struct Parts {
  std::string_view scheme;
  std::string_view authority;  // without user info
  std::string_view path;
  std::string_view query;  // with its "?"
  bool fragment = false;
  bool has_user_info = false;
};

Parts split(std::string_view a) {
  Parts p;
  auto colon = a.find("://");
  // An empty scheme tells both callers that the text had no "://".
  if (colon == std::string_view::npos) {
    p.path = a;
    return p;
  }
  p.scheme = a.substr(0, colon);
  std::string_view rest = a.substr(colon + 3);
  // The fragment goes first, so a "/", "?" or "@" behind "#" cannot shift the later cuts.
  auto hash = rest.find('#');
  if (hash != std::string_view::npos) {
    p.fragment = true;
    rest = rest.substr(0, hash);
  }
  auto end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  // The last "@" counts: "a@b@core" leaves "core", with no piece of the user info in the host.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    p.has_user_info = true;
    authority = authority.substr(at + 1);
  }
  p.authority = authority;
  auto q = rest.find('?');
  p.path = rest.substr(0, q);
  if (q != std::string_view::npos) p.query = rest.substr(q);
  return p;
}

}  // namespace

std::string WsAddress::host_header() const {
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return h + ":" + port;
}

common::Result<WsAddress> parse_ws_address(std::string_view address) {
  Parts p = split(address);
  std::string scheme = common::ascii_lower(p.scheme);
  if (scheme.empty()) return fail(Error::message("address has no scheme (expected ws://)"));
  if (scheme == "wss") return fail(Error::message("address scheme wss is not supported (expected ws://)"));
  if (scheme != "ws") return fail(Error::message("address scheme is not ws"));
  if (p.fragment) return fail(Error::message("address has a fragment"));
  WsAddress out;
  std::string_view authority = p.authority;
  std::string_view port;
  // A bracketed host is cut at "]", since its own colons would mislead the search for the port:
  // "[::1]:81" gives "::1" and "81".
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return fail(Error::message("address has an unclosed IPv6 host"));
    out.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail(Error::message("address has characters after its IPv6 host"));
      port = after.substr(1);
    }
  } else {
    auto colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (out.host.empty()) return fail(Error::message("address has no host"));
  for (char c : out.host) {
    // The cast keeps bytes from 0x80 up from being negative where char is signed, which would
    // reject them as control characters. A space is refused too.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      return fail(Error::message("address host holds a control character"));
  }
  // Also taken for a bare trailing colon, as in "core:".
  if (port.empty()) {
    out.port = "80";
  } else {
    unsigned value = 0;
    // Parsing must use up the whole text, so "80x" fails, as do 0, 65536 and numbers too large for
    // unsigned. Rewriting the value drops leading zeros: "0081" becomes "81".
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
      return fail(Error::message("address has an invalid port"));
    }
    out.port = std::to_string(value);
  }
  out.target = std::string(p.path.empty() ? "/" : p.path) + std::string(p.query);
  for (char c : out.target) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      return fail(Error::message("address path holds a space or control character"));
  }
  return out;
}

std::string redact_address(std::string_view address) {
  Parts p = split(address);
  if (p.scheme.empty()) {
    // Not an address we can read: drop anything that may be user info, and any query.
    std::string_view kept = address.substr(0, address.find_first_of("?#"));
    // Looks for "@" only before the first slash, so one inside a path does not cut the text.
    if (auto at = kept.substr(0, kept.find('/')).rfind('@'); at != std::string_view::npos) kept = kept.substr(at + 1);
    return common::utf8_lossy(kept.substr(0, 200));
  }
  return common::utf8_lossy(std::string(p.scheme) + "://" + std::string(p.authority) + std::string(p.path));
}

}  // namespace pellora::vision
