// SPDX-License-Identifier: MIT
// Fuzz target: the record layer, reading a whole file record by record,
// against a plain splitter: records end at LF; a last line without LF is a
// record; one CR before the LF is removed for a fixed-field read, every CR of
// the run before it for a free-format read; a record that is then the lone
// byte Ctrl-Z is consumed and reported as end of file. The data reaches the
// channel as a file connected by name, as standard input from a disk file
// (then after every record the descriptor's position must stand right behind
// the record's LF: nothing beyond the record is consumed), or as standard
// input from a pipe.
//
// Input: byte 0 bits 0-1: the source (0, 3 file by name; 1 standard input
// from a disk file; 2 standard input from a pipe); byte 1: the read mode of
// record i is bit i % 8 (set: free-format); byte 2 (n): the data is repeated
// until it holds at least n * 160 bytes (up to 40800), so records far beyond
// the 8192-byte read-ahead arise from short inputs too; the rest is the data.
// Standard input takes at most 10000 bytes (a pipe is read byte by byte, a
// disk file in blocks with a seek back after every record). Run with
// -max_len well above 8192 (record_layer.options).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fuzz_support.h"
#include "textio/channels/record_channel.h"

namespace {

using namespace beamcorr;
using fuzz::require;
using textio::RecordMode;

const fuzz::ScratchFolder& folder() {
  static const fuzz::ScratchFolder f;
  return f;
}

struct Line {
  std::string_view text;  // without its LF
  std::size_t end;        // offset just behind its LF (or the end of the data)
};

std::vector<Line> split(std::string_view data) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    const std::size_t lf = data.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back({data.substr(start), data.size()});
      break;
    }
    lines.push_back({data.substr(start, lf - start), lf + 1});
    start = lf + 1;
  }
  return lines;
}

std::string_view record(std::string_view line, RecordMode mode) {
  if (mode == RecordMode::fixedField) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  } else {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  return line;
}

void writeAll(int fd, std::string data) {
  std::string_view rest(data);
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n <= 0) break;  // the reader went away
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::signal(SIGPIPE, SIG_IGN);
  (void)folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 3) return -1;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const unsigned source = static_cast<unsigned char>(input[0]) & 3u;
  const unsigned modes = static_cast<unsigned char>(input[1]);
  std::string data(input.substr(3));
  const std::size_t wanted = static_cast<std::size_t>(static_cast<unsigned char>(input[2])) * 160;
  if (!data.empty())
    while (data.size() < wanted) data += data.substr(0, wanted - data.size());
  if ((source == 1 || source == 2) && data.size() > 10000) data.resize(10000);

  textio::resetChannels();
  int channel = textio::kBeamChannel;
  int savedInput = -1;
  int pipeEnds[2] = {-1, -1};
  std::thread writer;
  const std::string file = folder().file("records.dat");
  if (source != 2) fuzz::writeWholeFile(file, data);
  if (source == 1 || source == 2) {
    channel = textio::kConsoleInput;
    savedInput = ::dup(STDIN_FILENO);
    int fd = -1;
    if (source == 1) {
      fd = ::open(file.c_str(), O_RDONLY);
    } else {
      require(::pipe(pipeEnds) == 0, "pipe");
      fd = pipeEnds[0];
      writer = std::thread(writeAll, pipeEnds[1], data);
    }
    require(fd >= 0 && ::dup2(fd, STDIN_FILENO) == STDIN_FILENO, "standard input");
    ::close(fd);
  } else {
    require(textio::connect(channel, fuzz::nameField(file)) == 0, "connect");
  }

  const std::vector<Line> lines = split(data);
  std::size_t i = 0;
  for (std::size_t read = 0;; ++read) {
    const RecordMode mode = (modes >> (read % 8)) & 1u ? RecordMode::freeFormat : RecordMode::fixedField;
    textio::ChannelRecord got;
    const int status = textio::readRecord(channel, mode, got);
    if (i == lines.size()) {
      require(status == 24, "a record after the end of the data");
      break;
    }
    const std::string_view expected = record(lines[i].text, mode);
    if (expected == "\x1a") require(status == 24, "a lone Ctrl-Z not read as end of file");
    else require(status == 0 && got.text() == expected, "record differs from the plain splitter");
    if (source == 1)
      require(::lseek(STDIN_FILENO, 0, SEEK_CUR) == static_cast<off_t>(lines[i].end),
              "standard input moved beyond the record");
    ++i;
  }

  textio::resetChannels();
  if (savedInput >= 0) {
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
  }
  if (writer.joinable()) writer.join();
  return 0;
}
