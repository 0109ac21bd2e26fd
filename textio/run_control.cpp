// PROVISIONAL minimal run frame so that the other units link and run;
// being replaced by the full implementation.
#include "textio/run_control.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "textio/record_channel.h"

namespace beamcorr::textio {
namespace {
// findMessage searches this table in order and gives null for a number that is not in it.
constexpr IoMessage kMessages[] = {
    {24, kSeveritySevere, "end-of-file during read, unit %d, file %s"},
    {59, kSeveritySevere, "list-directed I/O syntax error, unit %d, file %s"},
    {64, kSeveritySevere, "input conversion error, unit %d, file %s"},
};
ExitHook exitHook = nullptr;
}  // namespace

const IoMessage* findMessage(int number) {
  for (const auto& m : kMessages)
    if (m.number == number) return &m;
  return nullptr;
}

std::string reportLine(int message, int channel, std::string_view fileName) {
  const IoMessage* m = findMessage(message);
  char text[1024];
  // An unknown number uses the fallback format with the channel and name; snprintf cuts the text
  // at 1023 characters.
  std::snprintf(text, sizeof text, m ? m->text : "error %d %s", channel, std::string(fileName).c_str());
  return "beamcorr: severe (" + std::to_string(message) + "): " + text;
}

// The driver runs first, then every channel is closed, and the status is 0.
int runProgram(Driver driver) {
  driver();
  closeAll();
  return 0;
}

void enterComputeMode() {}

void fatalIoError(int message, int channel, std::string_view fileName) {
  std::string line = reportLine(message, channel, fileName) + "\n";
  (void)!::write(2, line.data(), line.size());
  closeAll();
  // The hook sees the message number before the process ends with that same number as its status.
  if (exitHook) exitHook(message);
  std::_Exit(message);
}

void fatalChannelError(int message, int channel) { fatalIoError(message, channel, channelName(channel)); }

void setExitHook(ExitHook hook) { exitHook = hook; }

}  // namespace beamcorr::textio
