// SPDX-License-Identifier: MIT
// ascii_case.h - ASCII letters without regard to case.
//
// The program matches a few words whatever the case of their letters: the
// reserved file names (CON, NUL, USER, ...; channel_name.h) and the special
// values of the free-format reader (INF, INFINITY, NAN). Only the ASCII
// letters a-z and A-Z have a case here; every other byte, those from 128 to
// 255 included, stands for itself, whatever the locale.
//
// upperAscii(c): c with a-z made A-Z.
// equalsUpperWord(text, word): whether text is word, an upper-case word,
// with text's letters taken without regard to case.
#pragma once

#include <cstddef>
#include <string_view>

namespace beamcorr::textio {

constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool equalsUpperWord(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (upperAscii(text[i]) != word[i]) return false;
  return true;
}

}  // namespace beamcorr::textio
