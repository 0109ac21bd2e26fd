// SPDX-License-Identifier: MIT
// stack_trace.cpp - implements report_text.h: the report text builder and the stack trace block.
#include <cxxabi.h>
#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "textio/frame/detail/report_text.h"
#include "textio/frame/detail/routine_name.h"
#include "textio/platform/platform.h"

namespace beamcorr::textio::detail {
namespace {

constexpr int kMaxLevels = 64;
constexpr std::string_view kUnknown = "Unknown";

std::string_view baseName(const char* path) {
  if (path == nullptr || *path == '\0') return kUnknown;
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void appendHex8(ReportText& report, std::uintptr_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[8];
  for (int i = 7; i >= 0; --i) {
    text[i] = kDigits[value & 0xF];
    value >>= 4;
  }
  report.append({text, sizeof text});
}

// The routine column: the routine's own name when the symbol is known and
// names may be looked up, else "Unknown". The demangler allocates; a symbol
// it cannot take (a C name) stands as it is, and one it has no memory for
// is Unknown.
void appendRoutine(ReportText& report, const char* symbol, RoutineNames names) {
  if (symbol == nullptr || *symbol == '\0' || names == RoutineNames::addressesOnly) {
    report.appendField(kUnknown, 17);
    return;
  }
  int status = 0;
  char* demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
  if (status == 0 && demangled != nullptr) report.appendField(routineName(demangled), 17);
  else report.appendField(status == -2 ? std::string_view(symbol) : kUnknown, 17);
  std::free(demangled);
}

}  // namespace

void ReportText::append(std::string_view text) {
  std::size_t n = std::min(text.size(), kCapacity - size_);
  std::memcpy(data_ + size_, text.data(), n);
  size_ += n;
}

void ReportText::appendNumber(long long value) {
  char text[24];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  append({text, static_cast<std::size_t>(end - text)});
}

void ReportText::appendField(std::string_view text, std::size_t width, bool rightAligned) {
  text = text.substr(0, width);
  std::size_t fill = width - text.size();
  if (!rightAligned) append(text);
  for (std::size_t i = 0; i < fill; ++i) append(" ");
  if (rightAligned) append(text);
}

void prepareStackTrace() {
  void* levels[4];
  platform::current().backtrace(levels, 4);
}

void appendStackTrace(ReportText& report, RoutineNames names) {
  report.appendField("Image", 19);
  report.appendField("PC", 10);
  report.appendField("Routine", 19);
  report.appendField("Line", 12);
  report.appendField("Source", 19);
  report.append("\n");

  void* levels[kMaxLevels];
  int count = platform::current().backtrace(levels, kMaxLevels);
  for (int i = 1; i < count; ++i) {  // level 0 is this function
    auto address = reinterpret_cast<std::uintptr_t>(levels[i]);
    // Each level holds a return address, which after a call that does not
    // return may already lie in the next routine: look up the call itself.
    Dl_info info{};
    bool known = platform::current().dladdr(static_cast<const char*>(levels[i]) - 1, &info) != 0;
    std::uintptr_t base = known ? reinterpret_cast<std::uintptr_t>(info.dli_fbase) : 0;
    report.appendField(known ? baseName(info.dli_fname) : kUnknown, 17);
    report.append("  ");
    appendHex8(report, address - base);
    report.append("  ");
    appendRoutine(report, known ? info.dli_sname : nullptr, names);
    report.append("  ");
    report.appendField(kUnknown, 10, true);
    report.append("  ");
    report.append(kUnknown);
    report.append("\n");
  }
}

}  // namespace beamcorr::textio::detail
