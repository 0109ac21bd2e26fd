// SPDX-License-Identifier: MIT
// routine_name.cpp - implements detail/routine_name.h: the routine's own name out of a demangled symbol.
#include "textio/frame/detail/routine_name.h"

namespace beamcorr::textio::detail {
namespace {

bool removeSuffix(std::string_view& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.remove_suffix(suffix.size());
  return true;
}

// Cuts a trailing bracketed group ("(...)" or "<...>") with its nested
// groups of the same kind; false when the brackets do not balance.
bool removeGroup(std::string_view& text, char open, char close) {
  int depth = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    if (text[i] == close) ++depth;
    if (text[i] == open && --depth == 0) {
      text = text.substr(0, i);
      return true;
    }
  }
  return false;
}

bool isOpening(char c) { return c == '(' || c == '<' || c == '{' || c == '['; }
bool isClosing(char c) { return c == ')' || c == '>' || c == '}' || c == ']'; }

}  // namespace

std::string_view routineName(std::string_view demangled) {
  std::string_view name = demangled;
  // "[clone .cold]" and the like, then the qualifiers after the parameters.
  for (std::size_t clone; name.ends_with(']') && (clone = name.rfind(" [clone ")) != std::string_view::npos;)
    name = name.substr(0, clone);
  while (removeSuffix(name, " const") || removeSuffix(name, " volatile") || removeSuffix(name, " &&") ||
         removeSuffix(name, " &")) {
  }
  if (name.ends_with(')') && !removeGroup(name, '(', ')')) return demangled;

  // An operator is named whole ("operator()", "operator<<", "operator new").
  if (std::size_t op = name.rfind("operator"); op != std::string_view::npos &&
                                               (op == 0 || name[op - 1] == ':' || name[op - 1] == ' ') &&
                                               name.find("::", op) == std::string_view::npos)
    return name.substr(op);

  for (std::size_t tag; name.ends_with(']') && (tag = name.rfind("[abi:")) != std::string_view::npos;)
    name = name.substr(0, tag);
  if (name.ends_with('>') && !removeGroup(name, '<', '>')) return demangled;

  // The last component: after the last "::" or blank outside any brackets
  // (a blank separates a template function's return type).
  int depth = 0;
  std::size_t start = name.size();
  while (start > 0) {
    const char c = name[start - 1];
    if (isClosing(c)) ++depth;
    if (isOpening(c)) --depth;
    if (depth == 0 && (c == ':' || c == ' ')) break;
    --start;
  }
  name = name.substr(start);
  return name.empty() ? demangled : name;
}

}  // namespace beamcorr::textio::detail
