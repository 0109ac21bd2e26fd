// SPDX-License-Identifier: MIT
// record_channel_fixture.h - scratch folders, fake platform calls and child
// processes for the record-layer and run-frame tests.
//
// ScratchTest makes a fresh folder, makes it the current directory, forgets
// every channel before and after each test, and restores the platform calls.
// inChild runs a function in a forked child with standard input taken from a
// file (or a pipe holding the given bytes) and standard output and error sent
// to files, and returns the child's exit status and what it wrote. The child
// never returns into the test framework.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "textio/channels/record_channel.h"
#include "textio/platform/platform.h"

namespace beamcorr::testing {

inline void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 512-character name field as the dialogue hands it over.
inline std::string nameField(std::string_view name) {
  std::string field(name);
  field.resize(512, ' ');
  return field;
}

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    textio::resetChannels();
    textio::platform::current() = textio::platform::system();
    saved_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "beamcorr-rc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = std::filesystem::canonical(pattern).string();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    textio::resetChannels();
    textio::platform::current() = textio::platform::system();
    std::filesystem::current_path(saved_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string path(std::string_view name) const { return dir_ + "/" + std::string(name); }

  struct ChildResult {
    int status = -1;  // exit status, or 1000 + signal number
    std::string out;
    std::string err;
  };

  // Standard input: the bytes through a pipe when inputIsPipe, else a file.
  ChildResult inChild(const std::function<int()>& body, std::string_view input = {}, bool inputIsPipe = false) {
    std::string inPath = path(".stdin"), outPath = path(".stdout"), errPath = path(".stderr");
    writeFile(inPath, input);
    int pipeFds[2] = {-1, -1};
    if (inputIsPipe && ::pipe(pipeFds) != 0) return {};
    pid_t child = ::fork();
    if (child == 0) {
      int in = inputIsPipe ? pipeFds[0] : ::open(inPath.c_str(), O_RDONLY);
      ::dup2(in, 0);
      if (inputIsPipe) ::close(pipeFds[1]);
      ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      std::_Exit(body());
    }
    if (inputIsPipe) {
      ::close(pipeFds[0]);
      if (!input.empty()) (void)!::write(pipeFds[1], input.data(), input.size());
      ::close(pipeFds[1]);
    }
    return {waitFor(child), readFile(outPath), readFile(errPath)};
  }

  static int waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }

  std::string dir_;

 private:
  std::filesystem::path saved_;
};

}  // namespace beamcorr::testing
