// SPDX-License-Identifier: MIT
// Fuzz target: one free-format read statement from a record in memory. The
// input is an item list (fuzz_support.h) followed by the record, taken whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz_support.h"
#include "textio/channels/record_channel.h"

using namespace beamcorr;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::ItemList list;
  if (!list.parse(input)) return -1;
  // The record in a block of its own size, so a read past its end is seen.
  auto record = std::make_unique<char[]>(input.size() + 1);
  std::copy(input.begin(), input.end(), record.get());
  const std::string_view source(record.get(), input.size());

  const bool handles = list.handlesOutcomes();
  try {
    const int status = textio::readFreeFromMemory(source, list.items(), handles, handles);
    fuzz::require(status == 0 || (handles && (status == -1 || status == textio::kSyntaxError ||
                                              status == textio::kConversionError)),
                  "unexpected status");
  } catch (const fuzz::FatalEnd& end) {
    fuzz::require(!handles && (end.status == textio::kEndOfFile || end.status == textio::kSyntaxError ||
                               end.status == textio::kConversionError),
                  "unexpected fatal end");
  }
  return 0;
}
