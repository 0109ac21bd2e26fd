// SPDX-License-Identifier: MIT
// The routine's own name out of demangled symbols, as the stack trace shows it.
#include "textio/frame/detail/routine_name.h"

#include <gtest/gtest.h>

namespace beamcorr::textio::detail {
namespace {

// Each case pairs a demangled symbol with the name the trace shows. The name keeps neither its
// scopes, nor return type, template or call arguments, nor trailing const or && qualifiers, nor an
// [abi:...] tag or a [clone ...] suffix. Destructors keep their ~ and operators keep their full
// spelling. A bare name passes through as it is.
TEST(RoutineName, KeepsOnlyTheRoutinesOwnName) {
  const std::pair<const char*, const char*> cases[] = {
      {"beamcorr::driver::runDriver()", "runDriver"},
      {"beamcorr::textio::fatalIoError(int, int, std::basic_string_view<char, std::char_traits<char> >)",
       "fatalIoError"},
      {"beamcorr::(anonymous namespace)::Reader::run(std::span<beamcorr::FreeItem const, 18446744073709551615ul>)",
       "run"},
      {"void beamcorr::sort<int, std::less<int> >(int*, int*)", "sort"},
      {"std::vector<int, std::allocator<int> >::push_back(int const&)", "push_back"},
      {"beamcorr::Table::size() const", "size"},
      {"beamcorr::Table::take() &&", "take"},
      {"beamcorr::Channel::Channel()", "Channel"},
      {"beamcorr::Channel::~Channel()", "~Channel"},
      {"beamcorr::X::operator()(int) const", "operator()"},
      {"std::ostream::operator<<(int)", "operator<<"},
      {"operator new(unsigned long)", "operator new"},
      {"beamcorr::name[abi:cxx11](int)", "name"},
      {"beamcorr::textio::writeRecord(int, std::basic_string_view<char, std::char_traits<char> >) [clone .cold]",
       "writeRecord"},
      {"main", "main"},
      {"__libc_start_main", "__libc_start_main"},
      {"broken(int", "broken(int"},  // unbalanced: shown whole
  };
  // The demangled text follows each failed comparison, so a failure names its case.
  for (const auto& [demangled, expected] : cases) EXPECT_EQ(routineName(demangled), expected) << demangled;
}

}  // namespace
}  // namespace beamcorr::textio::detail
