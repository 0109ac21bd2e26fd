// SPDX-License-Identifier: MIT
// Fuzz target: the whole run, in this process, on a reflection file and a
// beam file written from the input, with a dialogue chosen by the input.
//
// Input: the reflection file, then optionally the line "--beam--" and the
// beam file (none: an empty beam file), then optionally the line "--talk--"
// and bytes that choose the dialogue. For each of the three names, two bits
// of the first byte: a quoted absolute name, a double-quoted absolute name
// followed by more text, a bare relative name, or a quoted relative name with
// leading blanks and "." and ".." segments; relative names are resolved in a
// private folder that is the current directory during the run. Second byte:
// bit 0 blank lines before each name, bit 1 the beam file named NUL (empty),
// bit 2 the output named NUL (discarded), bit 3 "nul." for the beam file.
// Both input files always exist before the run. A fatal report ends the run
// with FatalEnd instead of the process exit; the channels are forgotten after
// every run.
//
// Checked besides memory safety, from a plain model of the reflection file
// (lines split at LF, one CR before the LF or the end dropped, a lone Ctrl-Z ending the
// file, each line cut at 512 characters):
//   - the run ends with 0 exactly when the model finds a complete file whose
//     count field and data lines read, else with 24, 59 or 64;
//   - the output is a sequence of whole lines, each ending in CR LF;
//   - after a complete run: the header lines, the count line (I10), the
//     comment lines and the trailer lines as copied (cut at 512, trailing
//     blanks removed); count - 1 rows, each 108 columns; with an empty beam
//     file every row exactly as the row edits give the values the reader
//     took from its data line (zeros for a comment position); with beam
//     entries every column but the scaled value's;
//   - after a failed run: only header lines, the count line and comment
//     lines, never a row (the output is a prefix of those lines).
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/reflection_file.h"
#include "driver/run_driver.h"
#include "fuzz_support.h"
#include "textio/channels/record_channel.h"
#include "textio/statements/detail/field_edits.h"
#include "textio/statements/fixed_field.h"
#include "textio/statements/free_format.h"

namespace {

using namespace beamcorr;
using fuzz::require;

constexpr std::string_view kBeamSplit = "\n--beam--\n";
constexpr std::string_view kTalkSplit = "\n--talk--\n";

struct Files {
  fuzz::ScratchFolder folder;
  std::string directory = folder.file("");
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

// Every LF preceded by CR, and the text ends with CR LF unless empty.
bool wholeCrLfLines(std::string_view text) {
  if (text.empty()) return true;
  if (text.size() < 2 || !text.ends_with("\r\n")) return false;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1))
    if (lf == 0 || text[lf - 1] != '\r') return false;
  return true;
}

// One dialogue line for a name.
std::string nameLine(unsigned form, const std::string& absolute, const std::string& relative) {
  switch (form & 3u) {
    case 0:
      return "'" + absolute + "'";
    case 1:
      return "\"" + absolute + "\", and more";
    case 2:
      return relative;
    default:
      return "'  ./x/../" + relative + "'";
  }
}

// The reflection file's lines as the fixed-field reads see them.
std::vector<std::string> modelLines(std::string_view data) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t lf = data.find('\n', start);
    const bool last = lf == std::string_view::npos;
    if (last) lf = data.size();
    std::string_view line = data.substr(start, lf - start);
    if (line.ends_with('\r')) line.remove_suffix(1);  // a last line without LF too
    if (line == "\x1a") break;
    lines.emplace_back(line);
    start = lf + 1;
  }
  return lines;
}

std::string buffer512(std::string_view line) {
  std::string b(line.substr(0, 512));
  b.resize(512, ' ');
  return b;
}

// The line as copied: its first 512 characters without trailing blanks, CR LF.
std::string copied(std::string_view line) {
  line = line.substr(0, 512);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  std::string text;
  text.reserve(line.size() + 2);
  return text.append(line).append("\r\n");
}

// The I10 count field, read plainly: a comma ends it, blanks are ignored, then
// an optional sign and digits in the 32-bit range (a lone sign reads as 0);
// false when it is not.
bool countField(std::string_view line, std::int32_t& count) {
  const std::string field = buffer512(line).substr(0, 10);
  std::string text;
  for (char c : field.substr(0, field.find(','))) {
    if (c != ' ') text.push_back(c);
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  value = negative ? -value : value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  count = static_cast<std::int32_t>(value);
  return true;
}

struct Row {
  std::array<std::int32_t, 3> index{};
  std::array<float, 7> value{};
};

std::string rowText(const Row& r) {
  const textio::OutputItem items[] = {
      textio::OutputItem::of(r.index[0]), textio::OutputItem::of(r.index[1]), textio::OutputItem::of(r.index[2]),
      textio::OutputItem::of(r.value[0]), textio::OutputItem::of(r.value[1]), textio::OutputItem::of(r.value[2]),
      textio::OutputItem::of(r.value[3]), textio::OutputItem::of(r.value[4]), textio::OutputItem::of(r.value[5]),
      textio::OutputItem::of(r.value[6]),
  };
  std::string text(textio::detail::recordLength(textio::formats::kRow, items), '?');
  textio::detail::formatRecord(textio::formats::kRow, items, text.data());
  return text + "\r\n";
}

// What the run writes: the lines before the rows, the rows (unscaled) and the
// trailer; complete when the run must end with 0.
struct Model {
  std::string beforeRows;
  std::vector<std::string> rows;
  std::string trailer;
  bool complete = false;
};

Model model(std::string_view reflection) {
  Model m;
  const std::vector<std::string> lines = modelLines(reflection);
  std::size_t next = 0;
  for (;;) {
    if (next == lines.size()) return m;
    const std::string& line = lines[next++];
    m.beforeRows += copied(line);
    if (std::string_view(line).substr(0, 512).find("NREF") != std::string_view::npos) break;
  }
  if (next == lines.size()) return m;
  std::int32_t count = 0;
  if (!countField(lines[next++], count)) return m;
  char i10[10];
  textio::detail::formatInteger(count, 10, i10);
  m.beforeRows += std::string(i10, 10) + "\r\n";
  std::vector<Row> records;
  for (std::int32_t position = 1; position <= count; ++position) {
    if (next == lines.size()) return m;
    const std::string& line = lines[next++];
    Row r;
    if (!line.empty() && line[0] == '#') {
      m.beforeRows += copied(line);
    } else {
      // What the reader gives for the line, as the block's statement reads it.
      const std::string b = buffer512(line);
      const textio::FreeItem items[] = {textio::FreeItem::integer(&r.index[0]), textio::FreeItem::integer(&r.index[1]),
                                        textio::FreeItem::integer(&r.index[2]),
                                        textio::FreeItem::reals(r.value.data(), 7)};
      if (textio::readFreeFromMemory(b, items, true, true) != 0) return m;
    }
    if (position >= 2) m.rows.push_back(rowText(r));
  }
  for (; next < lines.size(); ++next) m.trailer += copied(lines[next]);
  m.complete = true;
  return m;
}

void checkOutput(const Model& m, std::string_view out, bool emptyBeam) {
  require(wholeCrLfLines(out), "an output line without CR LF");
  if (!m.complete) {
    require(std::string_view(m.beforeRows).starts_with(out), "a failed run wrote more than its copied lines");
    return;
  }
  require(out.starts_with(m.beforeRows), "header, count or comment lines differ");
  out.remove_prefix(m.beforeRows.size());
  for (const std::string& row : m.rows) {
    require(out.size() >= row.size() && out.substr(108, 2) == "\r\n", "a row is not 108 columns");
    const std::string_view got = out.substr(0, row.size());
    if (emptyBeam) {
      require(got == row, "a row differs from the values read, with no beam entries");
    } else {
      require(got.substr(0, 60) == row.substr(0, 60) && got.substr(74) == row.substr(74),
              "a scaled row differs outside the scaled value");
    }
    out.remove_prefix(row.size());
  }
  require(out == m.trailer, "trailer lines differ");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  (void)files();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const Files& f = files();
  unsigned forms = 0, options = 0;
  if (const std::size_t talk = input.rfind(kTalkSplit); talk != std::string_view::npos) {
    const std::string_view bytes = input.substr(talk + kTalkSplit.size());
    if (!bytes.empty()) forms = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() > 1) options = static_cast<unsigned char>(bytes[1]);
    input = input.substr(0, talk);
  }
  const std::size_t split = input.find(kBeamSplit);
  const std::string_view reflection = input.substr(0, split);
  const std::string_view beam =
      split == std::string_view::npos ? std::string_view{} : input.substr(split + kBeamSplit.size());
  fuzz::writeWholeFile(f.reflection, reflection);
  fuzz::writeWholeFile(f.beam, beam);
  ::unlink(f.output.c_str());

  const bool beamNul = (options & 2u) != 0 || (options & 8u) != 0;
  const bool outputNul = (options & 4u) != 0;
  const std::string blank = (options & 1u) ? "\n   \n" : "";
  std::string dialogue = blank + nameLine(forms, f.reflection, "in.fos") + "\n";
  dialogue += blank + ((options & 8u) ? "nul." : (options & 2u) ? "'NUL'" : nameLine(forms >> 2, f.beam, "beam.dat"));
  dialogue += "\n" + blank + (outputNul ? "NUL" : nameLine(forms >> 4, f.output, "out.fos")) + "\n";
  fuzz::writeWholeFile(f.dialogue, dialogue);

  const int talkFd = ::open(f.dialogue.c_str(), O_RDONLY);
  require(talkFd >= 0 && ::dup2(talkFd, STDIN_FILENO) == STDIN_FILENO, "dialogue on standard input");
  ::close(talkFd);
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  require(back >= 0 && ::chdir(f.directory.c_str()) == 0, "the private folder as the current directory");

  textio::resetChannels();
  int status = 0;
  try {
    status = textio::runProgram([] { driver::runDriver({}); });
  } catch (const fuzz::FatalEnd& end) {
    status = end.status;
  }
  textio::resetChannels();
  require(::fchdir(back) == 0, "back to the starting directory");
  ::close(back);

  const Model m = model(reflection);
  if (m.complete) {
    require(status == 0, "a complete file did not end with 0");
  } else {
    require(status == textio::kEndOfFile || status == textio::kSyntaxError || status == textio::kConversionError,
            "unexpected exit status");
  }
  if (!outputNul) checkOutput(m, readWholeFile(f.output), beamNul || beam.empty());
  return 0;
}
