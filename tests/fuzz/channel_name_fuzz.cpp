// SPDX-License-Identifier: MIT
// Fuzz target: how a typed name becomes a channel's name, against plain
// statements of the rules:
//   - preparation: the first 256 characters of the 512-character field,
//     leading blanks dropped, trailing blanks and NULs dropped, cut at an
//     embedded NUL; never longer than 256, never holding a NUL; a field
//     with anything but blanks and NULs behind its first 256 characters is
//     too long, and connecting refuses it with 43;
//   - reserved names: the base before the last "." compared without regard
//     to case with the table below; CON and NUL stay reserved with any
//     extension, the others only without one (an empty extension, "ERR.", is
//     none); shown as typed without the extension, USER as CON;
//   - the absolute name: a rewrite of the joined text ("//" to "/", "/./" to
//     "/", "/x/../" to "/", a leading "/../" to "/") until nothing changes,
//     a trailing slash kept;
//   - connecting (for names without a slash, in a private folder that is the
//     current directory for the call): the channel's name is the reserved
//     name, or the absolute name when it has at most 256 characters, else the
//     prepared name; never longer than 256.
//
// Input: byte 0 bit 0: connect as well; bits 1-2: the field is the rest of
// the input as it stands, or made of words from a list of awkward pieces
// (reserved words in mixed case, ".", "..", "/", blanks, NULs, long runs) as
// chosen by the following bytes. The directory for the absolute name is the
// input's text after a "|" when there is one.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "textio/channels/detail/channel_name.h"
#include "textio/channels/record_channel.h"

namespace {

using namespace beamcorr;
using fuzz::require;
using textio::detail::Reserved;

const fuzz::ScratchFolder& folder() {
  static const fuzz::ScratchFolder f;
  return f;
}

std::string plainPrepare(std::string_view field) {
  std::string s(field.substr(0, 256));
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  if (const auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

bool plainTooLong(std::string_view field) {
  for (std::size_t i = 256; i < field.size(); ++i)
    if (field[i] != ' ' && field[i] != '\0') return true;
  return false;
}

struct Expected {
  Reserved kind = Reserved::none;
  std::string shown;
};

Expected plainClassify(const std::string& name) {
  const auto dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const bool extension = dot != std::string::npos && dot + 1 < name.size();
  std::string upper = base;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  if (upper == "CON") return {Reserved::consolePair, base};
  if (upper == "NUL") return {Reserved::nullDevice, base};
  if (extension) return {};
  if (upper == "USER") return {Reserved::consolePair, "CON"};
  if (upper == "CONIN$") return {Reserved::standardInput, base};
  if (upper == "CONOUT$") return {Reserved::standardOutput, base};
  if (upper == "ERR") return {Reserved::standardError, base};
  return {};
}

bool replaceFirst(std::string& s, std::string_view from, std::string_view to) {
  const auto at = s.find(from);
  if (at == std::string::npos) return false;
  s.replace(at, from.size(), to);
  return true;
}

// Collapses "//", "/./" and "/x/../" by rewriting.
std::string plainAbsolute(std::string_view directory, std::string_view name) {
  std::string s = name.starts_with('/') ? std::string(name) : std::string(directory) + "/" + std::string(name);
  const bool trailing = s.size() > 1 && s.back() == '/';
  s += '/';
  for (bool changed = true; changed;) {
    changed = replaceFirst(s, "//", "/") || replaceFirst(s, "/./", "/");
    if (!changed && s.starts_with("/../")) {
      s.erase(0, 3);
      changed = true;
    }
    for (std::size_t at = s.find("/../"); !changed && at != std::string::npos; at = s.find("/../", at + 1)) {
      if (at == 0) continue;
      const std::size_t start = s.rfind('/', at - 1);
      const std::string_view segment = std::string_view(s).substr(start + 1, at - start - 1);
      if (segment == "..") continue;
      s.erase(start, at + 3 - start);
      changed = true;
    }
  }
  if (s.size() > 1 && !trailing) s.pop_back();
  return s;
}

std::string fromPieces(std::string_view bytes) {
  static const char* const kPieces[] = {
      "CON", "con", "CoN", "NUL", "nul", "USER", "user", "CONIN$", "conout$", "ERR", "eRr",  "PRN",  "AUX", ".", "..",
      "/",   "//",  " ",   "  ",  "\0",  "a",    "b.c",  ".txt",   ".fos",    "x",   "LPT1", "COM1", "$",   "-", "\t",
  };
  std::string s;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const std::size_t piece = b % 32;
    if (piece < std::size(kPieces)) s += piece == 19 ? std::string(1, '\0') : std::string(kPieces[piece]);
    else s += std::string(static_cast<std::size_t>(b / 32 + 1) * 37, 'n');  // long runs toward 256
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto mode = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);
  std::string directory = "/base/dir";
  if (const auto bar = input.find('|'); bar != std::string_view::npos) {
    directory = "/" + std::string(input.substr(bar + 1));
    input = input.substr(0, bar);
  }
  const std::string typed = (mode & 6u) == 0 ? std::string(input) : fromPieces(input);
  std::string field = typed;
  field.resize(512, (mode & 8u) ? '\0' : ' ');

  const textio::detail::PreparedName preparedName = textio::detail::prepareName(field);
  const std::string& prepared = preparedName.name;
  require(preparedName.tooLong == plainTooLong(field), "too long a name not told");
  require(prepared.size() <= 256, "prepared name longer than 256");
  require(prepared.find('\0') == std::string::npos, "prepared name holds a NUL");
  require(prepared == plainPrepare(field), "prepared name differs");

  const textio::detail::ReservedName reserved = textio::detail::classifyName(prepared);
  const Expected expected = plainClassify(prepared);
  require(reserved.kind == expected.kind, "reserved kind differs");
  if (expected.kind != Reserved::none) require(reserved.shownAs == expected.shown, "reserved name shown differently");

  if (directory.find('\0') == std::string::npos) {
    const std::string absolute = textio::detail::absoluteName(directory, prepared);
    if (absolute != plainAbsolute(directory, prepared)) {
      std::fprintf(stderr, "absolute of \"%s\" in \"%s\": \"%s\", expected \"%s\"\n", prepared.c_str(),
                   directory.c_str(), absolute.c_str(), plainAbsolute(directory, prepared).c_str());
      require(false, "absolute name differs");
    }
    require(absolute.starts_with('/') && absolute.find("//") == std::string::npos &&
                absolute.find("/./") == std::string::npos && absolute.find("/../") == std::string::npos,
            "absolute name not normalised");
  }

  // Connect for real only names that stay inside the private folder.
  if ((mode & 1u) == 0 || prepared.find('/') != std::string::npos) return 0;
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  require(back >= 0, "open the current directory");
  const std::string here = folder().file("");
  require(::chdir(here.c_str()) == 0, "chdir to the private folder");
  textio::resetChannels();
  const int status = textio::connect(textio::kReflectionChannel, field);
  const std::string shown(textio::channelName(textio::kReflectionChannel));
  textio::resetChannels();
  const std::string absolute = textio::detail::absoluteName(here.substr(0, here.size() - 1), prepared);
  if (expected.kind == Reserved::none && prepared != "." && prepared != "..") ::unlink(absolute.c_str());
  require(::fchdir(back) == 0, "chdir back");
  ::close(back);

  require(shown.size() <= 256, "channel name longer than 256");
  if (preparedName.tooLong) {
    require(status == 43 && shown == prepared, "too long a name connects");
  } else if (prepared.empty()) {
    require(status == 29, "an empty name connects");
  } else if (expected.kind != Reserved::none) {
    require(status == 0 && shown == expected.shown, "reserved name connected differently");
  } else if (status == 0) {
    require(shown == (absolute.size() <= 256 ? absolute : prepared), "channel name differs");
  } else {
    require(status == 9 || status == 43 || status == 30, "unexpected connect failure");
  }
  return 0;
}
