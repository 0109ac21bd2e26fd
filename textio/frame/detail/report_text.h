// SPDX-License-Identifier: MIT
// report_text.h - fixed-capacity text for fatal reports (internal).
//
// A report is composed without the heap, so that it can still be written
// when memory is exhausted, and handed to standard error in one write.
// Text beyond the capacity is dropped.
//
// appendStackTrace adds the trace block: the heading with the titles Image,
// PC, Routine, Line and Source left-aligned in fields of 19, 10, 19, 12 and
// 19 characters, then one line per call level, innermost first: the module's
// file name (cut or padded to 17), the code address within the module as 8
// upper-case hexadecimal digits, the routine (cut or padded to 17), the line
// number right-aligned in 10 and the source file, separated by two blanks;
// "Unknown" where the platform gives nothing. The levels come from glibc's
// backtrace, without the levels of the trace itself; each routine is named
// by dladdr and the C++ demangler, shortened to its own name (routine_name.h).
// Only symbols the program exports have names (the executable is linked with
// its symbols exported); routines of internal linkage, and the line and
// source columns, stay "Unknown". With RoutineNames::addressesOnly, for
// reports of exhausted memory, nothing is looked up that allocates: the
// routine column is "Unknown" throughout and the addresses remain.
#pragma once

#include <cstddef>
#include <string_view>

namespace beamcorr::textio::detail {

class ReportText {
 public:
  void append(std::string_view text);
  void appendNumber(long long value);
  // text cut or padded with blanks to width; right-aligned when asked.
  void appendField(std::string_view text, std::size_t width, bool rightAligned = false);
  void clear() { size_ = 0; }
  std::string_view view() const { return {data_, size_}; }

 private:
  static constexpr std::size_t kCapacity = 16384;
  char data_[kCapacity];
  std::size_t size_ = 0;
};

enum class RoutineNames : unsigned char { named, addressesOnly };
void appendStackTrace(ReportText& report, RoutineNames names);
// Loads what backtrace needs, so that a trace taken later does not allocate.
void prepareStackTrace();

}  // namespace beamcorr::textio::detail
