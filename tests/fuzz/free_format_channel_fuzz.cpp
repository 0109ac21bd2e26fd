// SPDX-License-Identifier: MIT
// Fuzz target: free-format read statements on a channel, statement after
// statement until end of file. The input is an item list (fuzz_support.h)
// followed by the bytes of the file connected to channel 2.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "textio/channels/record_channel.h"

namespace {

using namespace beamcorr;

const fuzz::ScratchFolder& folder() {
  static const fuzz::ScratchFolder f;
  return f;
}

bool knownError(int status) { return status == textio::kSyntaxError || status == textio::kConversionError; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::ItemList list;
  if (!list.parse(input)) return -1;

  const std::string file = folder().file("channel.dat");
  fuzz::writeWholeFile(file, input);
  textio::resetChannels();
  fuzz::require(textio::connect(textio::kBeamChannel, fuzz::nameField(file)) == 0, "connect");

  // Every statement starts with a fresh record, so the statements are at most
  // one more than the records of the file.
  const std::size_t records = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
  const bool handles = list.handlesOutcomes();
  try {
    for (std::size_t statement = 0;; ++statement) {
      fuzz::require(statement <= records, "a statement consumed no record");
      const int status = textio::readFree(textio::kBeamChannel, list.items(), handles, handles);
      if (status == -1) break;
      fuzz::require(status == 0 || (handles && knownError(status)), "unexpected status");
    }
  } catch (const fuzz::FatalEnd& end) {
    fuzz::require(!handles && (end.status == textio::kEndOfFile || knownError(end.status)), "unexpected fatal end");
  }
  textio::resetChannels();
  return 0;
}
