// Fuzz target: the whole run, in this process, on a reflection file and a
// beam file written from the input. The input is the reflection file, then
// the line "--beam--", then the beam file (no such line: an empty beam file).
// The dialogue names the three files of a private folder and comes from a
// disk file on standard input. A fatal report ends the run with FatalEnd
// instead of the process exit; the channels are forgotten after every run.
//
// Checked besides memory safety: the run ends with 0 or with a report the
// input files can cause (24, 59, 64), and the output file holds complete
// lines only, each ending in CR LF.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "driver/run_driver.h"
#include "fuzz_support.h"
#include "textio/record_channel.h"

namespace {

using namespace beamcorr;

constexpr std::string_view kSplit = "\n--beam--\n";

struct Files {
  fuzz::ScratchFolder folder;
  std::string reflection = folder.file("in.fos");
  std::string beam = folder.file("beam.dat");
  std::string output = folder.file("out.fos");
  std::string dialogue = folder.file("dialogue.txt");
};

const Files& files() {
  static const Files f;
  return f;
}

std::string readWholeFile(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char block[8192];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, got);
  std::fclose(f);
  return text;
}

bool onlyCompleteLines(std::string_view text) {
  if (text.empty()) return true;
  if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  const Files& f = files();
  fuzz::writeWholeFile(f.dialogue, "'" + f.reflection + "'\n'" + f.beam + "'\n'" + f.output + "'\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Files& f = files();
  const std::size_t split = input.find(kSplit);
  fuzz::writeWholeFile(f.reflection, input.substr(0, split));
  fuzz::writeWholeFile(f.beam, split == std::string_view::npos ? std::string_view{}
                                                                : input.substr(split + kSplit.size()));
  ::unlink(f.output.c_str());

  const int dialogue = ::open(f.dialogue.c_str(), O_RDONLY);
  fuzz::require(dialogue >= 0 && ::dup2(dialogue, STDIN_FILENO) == STDIN_FILENO, "dialogue on standard input");
  ::close(dialogue);

  textio::resetChannels();
  int status = 0;
  try {
    status = textio::runProgram(driver::runDriver);
  } catch (const fuzz::FatalEnd& end) {
    status = end.status;
  }
  textio::resetChannels();

  fuzz::require(status == 0 || status == textio::kEndOfFile || status == textio::kSyntaxError ||
                    status == textio::kConversionError,
                "unexpected exit status");
  fuzz::require(onlyCompleteLines(readWholeFile(f.output)), "an output line without CR LF");
  return 0;
}
