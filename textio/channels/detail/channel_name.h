// SPDX-License-Identifier: MIT
// channel_name.h - how a typed file name becomes a channel's name (internal).
//
// prepareName: the first 256 bytes of the field, leading blanks dropped,
// trailing blanks and NULs dropped, and the rest cut at an embedded NUL (the
// name is handed to the operating system as a C string). A field holding
// anything but blanks and NULs behind its first 256 bytes names more than a
// channel can hold: tooLong is set, and connect refuses the name with 43
// rather than open a file under a shortened name.
//
// classifyName: whether a prepared name is one of the reserved console or
// device names. The base is the part before the last "."; it is compared
// without regard to case. CON and NUL stay reserved with an extension, USER,
// CONIN$, CONOUT$ and ERR are ordinary file names with one. A reserved name is
// shown as typed without its extension, USER as CON. PRN, AUX, COM1-4, LPT1-4
// and LINE have no device here and are ordinary names.
//
// absoluteName: a relative name joined to the directory, then "." and ".."
// segments and repeated slashes collapsed lexically (symlinks are not
// followed); a trailing slash is kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace beamcorr::textio::detail {

enum class Reserved : std::uint8_t { none, consolePair, standardInput, standardOutput, standardError, nullDevice };

struct ReservedName {
  Reserved kind;
  std::string shownAs;  // the channel's name when kind != none
};

inline constexpr std::size_t kNameLimit = 256;

struct PreparedName {
  std::string name;
  bool tooLong = false;  // characters other than blanks and NULs stand behind the first kNameLimit
};

PreparedName prepareName(std::string_view field);
ReservedName classifyName(std::string_view name);
std::string absoluteName(std::string_view directory, std::string_view name);

}  // namespace beamcorr::textio::detail
