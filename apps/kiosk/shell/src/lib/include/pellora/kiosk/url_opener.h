// The link-opening command "plugin:opener|open_url": scope check and launch without a shell.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/error.h"
#include "pellora/common/json_strict.h"

namespace pellora::kiosk {

inline constexpr std::string_view kOpenUrlCommand = "plugin:opener|open_url";

// The addresses the opener may hand on; "*" matches any rest of the address.
inline constexpr std::string_view kOpenerScope[] = {"mailto:*", "tel:*", "http://*", "https://*"};

// True when `url` matches one of the scope patterns (case-sensitive, like the patterns).
bool url_in_scope(std::string_view url, std::span<const std::string_view> scope = kOpenerScope);

// True for a mailto: address with an "attach" or "attachment" field (names compared after
// percent-decoding, in any letter case): some mail programs attach the named local file.
bool mailto_asks_for_attachment(std::string_view url);

// Reads the command's payload: `url` (text, required) and `with`, which must be absent or null:
// the page may not choose the program that opens the address. Then checks the scope and refuses
// addresses with control characters and mailto: addresses asking for an attachment. The error text
// says why the address was refused.
common::Result<std::string> parse_open_url_args(const common::Json& payload);

// The program that opens addresses: $PELLORA_OPENER_PROGRAM when set and not empty, else "xdg-open".
std::string opener_program();

// Starts `program url` directly (no shell; PATH searched for a bare name), in its own session, with
// standard input from /dev/null. Returns the child's pid; the caller reaps it.
common::Result<pid_t> launch_opener(const std::string& program, const std::string& url);

}  // namespace pellora::kiosk
