// SPDX-License-Identifier: MIT
// The shipped example (examples/): running the built program on it, as the
// README shows, gives examples/expected.fos byte for byte, the three prompts on
// standard output and nothing on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the program in `folder` with standard input, output and error bound to
// files there; returns the exit status (-1 if it did not exit normally).
int runIn(const fs::path& folder) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    int in = open("dialogue.txt", O_RDONLY);
    int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execl(BEAMCORR_BINARY, BEAMCORR_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ShippedExample, RunGivesTheExpectedFile) {
  const fs::path examples = fs::path(BEAMCORR_SOURCE_DIR) / "examples";
  char pattern[] = "/tmp/beamcorr-example.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  for (const char* name : {"sample.fos", "beam.dat", "dialogue.txt"}) {
    fs::copy_file(examples / name, folder / name);
  }

  EXPECT_EQ(runIn(folder), 0);
  EXPECT_EQ(readFile(folder / "stderr.txt"), "");
  EXPECT_EQ(readFile(folder / "stdout.txt"),
            " input file name (*.fos)\r\n input incidnt beam file\r\n output file name\r\n");
  const std::string expected = readFile(examples / "expected.fos");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(readFile(folder / "corrected.fos"), expected);
  // The inputs are read, never written.
  EXPECT_EQ(readFile(folder / "sample.fos"), readFile(examples / "sample.fos"));
  EXPECT_EQ(readFile(folder / "beam.dat"), readFile(examples / "beam.dat"));

  fs::remove_all(folder);
}

}  // namespace
