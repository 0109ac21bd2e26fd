// PROVISIONAL minimal record layer so that the other units link and run;
// being replaced by the full implementation.
#include "textio/record_channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

namespace beamcorr::textio {
namespace {
// This is the state of one numbered channel. fd stays -1 until bound, buffer holds the bytes read
// but not yet consumed, start is the offset just past the record last handed out, eof is set once
// read returns 0, and error keeps the last errno.
struct Channel {
  int fd = -1;
  std::string name;
  std::string buffer;
  std::size_t start = 0;
  bool eof = false;
  int error = 0;
};
std::map<int, Channel>& table() {
  static std::map<int, Channel> t;
  return t;
}
// This creates the entry on first use; an unconnected console channel is bound to descriptor 0 or
// 1.
Channel& bind(int channel) {
  Channel& c = table()[channel];
  if (c.fd < 0 && channel == kConsoleInput) { c.fd = 0; c.name = "CONIN$"; }
  if (c.fd < 0 && channel == kConsoleOutput) { c.fd = 1; c.name = "CONOUT$"; }
  return c;
}
}  // namespace

int connect(int channel, std::string_view nameField) {
  std::string name(nameField.substr(0, 256));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  // Trailing blanks and NULs are trimmed, then leading blanks, so "  a.dat  " opens "a.dat" and an
  // all-blank name gives 29.
  name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
  Channel& c = table()[channel];
  c.name = name;
  if (name.empty()) return 29;
  c.fd = ::open(name.c_str(), O_RDWR | O_CREAT, 0666);
  if (c.fd < 0) { c.error = errno; return errno == ENOENT ? 29 : 30; }
  return 0;
}

int readRecord(int channel, RecordMode mode, std::string_view& record) {
  Channel& c = bind(channel);
  // The view handed out by the last call stays valid until this call; only now are its bytes
  // dropped.
  if (c.start > 0) { c.buffer.erase(0, c.start); c.start = 0; }
  for (;;) {
    std::size_t lf = c.buffer.find('\n');
    // A record ends at an LF, or at end of file when bytes remain without one.
    if (lf != std::string::npos || (c.eof && !c.buffer.empty())) {
      std::size_t end = lf == std::string::npos ? c.buffer.size() : lf;
      c.start = lf == std::string::npos ? end : lf + 1;
      std::size_t stop = end;
      // Fixed-field mode drops one CR and the other mode drops every trailing CR, so "ab\r\r"
      // gives "ab\r" or "ab".
      if (mode == RecordMode::fixedField) { if (stop > 0 && c.buffer[stop - 1] == '\r') --stop; }
      else { while (stop > 0 && c.buffer[stop - 1] == '\r') --stop; }
      record = std::string_view(c.buffer).substr(0, stop);
      if (record == "\x1a") return 24;
      return 0;
    }
    if (c.eof) return 24;
    char chunk[8192];
    ssize_t n = ::read(c.fd, chunk, sizeof chunk);
    if (n < 0) { c.error = errno; return 39; }
    if (n == 0) c.eof = true;
    c.buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

int writeRecord(int channel, std::string_view record) {
  Channel& c = bind(channel);
  std::string line(record);
  line += "\r\n";
  if (::write(c.fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) { c.error = errno; return 38; }
  return 0;
}

CloseResult closeAll() {
  for (auto& [n, c] : table())
    if (c.fd > 2) { ::close(c.fd); c.fd = -1; }
  return {0, 0};
}

std::string_view channelName(int channel) { return table()[channel].name; }
int channelPlatformError(int channel) { return table()[channel].error; }
// This closes the channels and forgets every entry, so names and saved errors start empty.
void resetChannels() { closeAll(); table().clear(); }

}  // namespace beamcorr::textio
