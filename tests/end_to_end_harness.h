// SPDX-License-Identifier: MIT
// end_to_end_harness.h - runs the built program in a scratch folder.
//
// Scratch makes a fresh folder, writes input files into it and removes it at
// the end. runProgram starts the binary there with the dialogue text on
// standard input (and the given command-line arguments, shell words) and
// returns its exit status, standard output and standard error. A run that
// hangs is stopped after a minute (status 124).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace beamcorr::testing {

class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "beamcorr-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = std::filesystem::canonical(pattern);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::string path(std::string_view name) const { return (dir_ / name).string(); }
  bool exists(std::string_view name) const { return std::filesystem::exists(dir_ / name); }

  void write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(std::string_view name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path dir_;
};

struct RunResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error

  // The report line ("beamcorr: severe (N): ...") without its line end, or "".
  std::string report() const {
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
      if (line.find("): ") != std::string::npos) return line;
    return {};
  }
  // The routine column (columns 30 to 46, trailing blanks cut) of every stack trace line.
  std::vector<std::string> tracedRoutines() const {
    std::istringstream lines(err);
    std::vector<std::string> routines;
    bool inTrace = false;
    for (std::string line; std::getline(lines, line);) {
      if (inTrace && line.size() >= 60) {
        std::string routine = line.substr(29, 17);
        routine.erase(routine.find_last_not_of(' ') + 1);
        routines.push_back(routine);
      }
      inTrace = inTrace || line.starts_with("Image ");
    }
    return routines;
  }
};

inline RunResult runProgram(const Scratch& scratch, std::string_view dialogue, std::string_view arguments = "") {
  scratch.write(".dialogue", dialogue);
  const std::string command = "cd '" + scratch.dir().string() + "' && timeout 60 '" BEAMCORR_BINARY "' " +
                              std::string(arguments) + " < .dialogue > .stdout 2> .stderr";
  const int raw = std::system(command.c_str());
  RunResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = scratch.read(".stdout");
  result.err = scratch.read(".stderr");
  return result;
}

// The lines joined, each followed by CR LF.
inline std::string crlfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += "\r\n";
  return text;
}
// The lines joined, each followed by LF.
inline std::string lfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += "\n";
  return text;
}

inline constexpr std::string_view kDialogue = "in.fos\nbeam.dat\nout.fos\n";
inline constexpr std::string_view kPrompts =
    " input file name (*.fos)\r\n input incidnt beam file\r\n output file name\r\n";

}  // namespace beamcorr::testing
