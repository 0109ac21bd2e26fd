// SPDX-License-Identifier: MIT
// channel_name.cpp - implements detail/channel_name.h: name preparation, reserved names, lexical absolute names.
#include "textio/channels/detail/channel_name.h"

#include <algorithm>
#include <vector>

namespace beamcorr::textio::detail {
namespace {

// ASCII-only upper-casing that does not depend on the locale; bytes outside a to z are returned
// unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only `a` is upper-cased, so `b` must already be upper case, as every word of kReserved is; for
// example "nul" matches "NUL" but would never match "nul".
bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != b[i]) return false;
  return true;
}

struct ReservedEntry {
  const char* word;
  Reserved kind;
  bool keepsExtension;  // still reserved when an extension follows
};

// Only CON and NUL stay reserved behind an extension: "nul.txt" is the null device, while
// "err.log" and "conin$.x" are ordinary file names.
constexpr ReservedEntry kReserved[] = {
    {"CON", Reserved::consolePair, true},       {"USER", Reserved::consolePair, false},
    {"CONIN$", Reserved::standardInput, false}, {"CONOUT$", Reserved::standardOutput, false},
    {"ERR", Reserved::standardError, false},    {"NUL", Reserved::nullDevice, true},
};

}  // namespace

// Only the first kNameLimit bytes can form the name; any byte beyond them other than a space or
// NUL sets tooLong. Leading spaces, then trailing spaces and NULs, are stripped and the rest is
// cut at its first NUL, so "  a.dat\0x  " becomes "a.dat".
PreparedName prepareName(std::string_view field) {
  const std::string_view beyond = field.substr(std::min(field.size(), kNameLimit));
  const bool tooLong = beyond.find_first_not_of(std::string_view(" \0", 2)) != std::string_view::npos;
  std::string_view name = field.substr(0, kNameLimit);
  std::size_t first = name.find_first_not_of(' ');
  name = first == std::string_view::npos ? std::string_view{} : name.substr(first);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  return {std::string(name), tooLong};
}

ReservedName classifyName(std::string_view name) {
  // The extension starts at the last dot; a dot that ends the name gives no extension, so "NUL."
  // is still reserved.
  std::size_t dot = name.rfind('.');
  std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  bool hasExtension = dot != std::string_view::npos && dot + 1 < name.size();
  for (const ReservedEntry& entry : kReserved) {
    if (!sameWord(base, entry.word) || (hasExtension && !entry.keepsExtension)) continue;
    // USER is shown as CON; any other reserved name keeps the base in the case it was written,
    // without its extension.
    return {entry.kind, sameWord(base, "USER") ? std::string("CON") : std::string(base)};
  }
  return {Reserved::none, {}};
}

// Purely lexical: symbolic links are not followed, and ".." at the root stays at the root. For
// example, directory "/home/x" with name "../y/./z/" gives "/home/y/z/".
std::string absoluteName(std::string_view directory, std::string_view name) {
  std::string joined;
  if (name.empty() || name.front() != '/') {
    joined.append(directory);
    joined.push_back('/');
  }
  joined.append(name);
  // Remembered before splitting, because the loop drops empty segments and would lose the final
  // slash.
  bool trailingSlash = joined.size() > 1 && joined.back() == '/';

  std::vector<std::string_view> segments;
  std::string_view rest(joined);
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string result;
  for (std::string_view segment : segments) {
    result.push_back('/');
    result.append(segment);
  }
  // No segments left means the root, so the result is "/".
  if (result.empty() || trailingSlash) result.push_back('/');
  return result;
}

}  // namespace beamcorr::textio::detail
