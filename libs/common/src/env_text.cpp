/*
 * Turns the text of an env file into key and value pairs, kept in file order with repeated keys
 * left in. Blank lines, # comments and lines without an equals sign are skipped.
 */
#include "pellora/common/env_text.h"

#include "pellora/common/utf8.h"

namespace pellora::common {

std::vector<std::pair<std::string, std::string>> parse_env_text(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    std::string_view line = trim_unicode_ws(raw);
    if (line.empty() || line.front() == '#') continue;
    // Only the first equals sign splits, so A=b=c gives the value b=c.
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = trim_unicode_ws(line.substr(0, eq));
    std::string_view value = trim_unicode_ws(line.substr(eq + 1));
    // Quotes go after trimming, which keeps spaces inside them; the size test stops a lone quote
    // from matching itself.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // setenv cannot take these; skip the line rather than end the program.
    if (key.empty() || key.find('\0') != std::string_view::npos || value.find('\0') != std::string_view::npos) continue;
    out.emplace_back(std::string(key), std::string(value));
  }
  return out;
}

}  // namespace pellora::common
