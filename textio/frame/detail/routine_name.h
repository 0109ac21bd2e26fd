// SPDX-License-Identifier: MIT
// routine_name.h - the short name of a routine for the stack trace (internal).
//
// routineName takes a demangled symbol, as the C++ runtime's demangler gives
// it, and returns the routine's own name: without the namespaces and classes
// around it, its template arguments, its parameter list, its qualifiers and
// any "[clone ...]" or "[abi:...]" suffix. The trace has 17 columns for the
// routine, and a qualified name would show only its namespaces there:
//   "beamcorr::driver::runDriver()"                      -> "runDriver"
//   "void beamcorr::f<int>(std::vector<int, A> const&)"  -> "f"
//   "beamcorr::(anonymous namespace)::Reader::run(int)"  -> "run"
//   "beamcorr::X::operator()(int) const"                 -> "operator()"
//   "main"                                               -> "main"
// The result is a view into the argument. Text that does not parse as a
// routine name is returned whole rather than guessed at.
#pragma once

#include <string_view>

namespace beamcorr::textio::detail {

std::string_view routineName(std::string_view demangled);

}  // namespace beamcorr::textio::detail
