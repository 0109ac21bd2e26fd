// SPDX-License-Identifier: MIT
// Console events under load: the built program runs on a reflection file of
// 100000 records while control-C, control-BREAK or window-CLOSE arrives at a
// random moment. Every trial must end with the event's report and exit
// status, nothing after the report's stack trace block, and an output file
// that is a prefix, cut at a line end, of the output of the uninterrupted run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end_harness.h"

namespace {

using beamcorr::testing::Scratch;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 100000;
constexpr std::size_t kRowColumns = 108;

// A workload with realistic magnitudes from a fixed integer sequence.
void writeWorkload(const Scratch& scratch) {
  std::uint64_t state = 0x243f6a8885a308d3u;
  auto next = [&state](std::uint64_t range) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::int64_t>((state >> 33) % range);
  };
  std::string text = "interrupt workload\ncell 79.1 79.1 37.9 90 90 90\nNREF\n    100000\n";
  for (int i = 0; i < kRecords; ++i) {
    text +=
        std::to_string(next(121) - 60) + ' ' + std::to_string(next(121) - 60) + ' ' + std::to_string(next(121) - 60);
    text += ' ' + std::to_string(next(200000)) + ".5 " + std::to_string(next(360) - 180) + ".25 " +
            std::to_string(next(50)) + ".1 " + std::to_string(next(10000000)) + ".0 0." +
            std::to_string(450 + next(1650)) + ' ' + std::to_string(next(30)) + ".5 0." + std::to_string(next(10)) +
            "\n";
  }
  text += "END\ntrailer\n";
  scratch.write("big.fos", text);
  std::string beam;
  for (int k = 0; k < 1000; ++k)
    beam += "0." + std::to_string(400 + k * 2) + ' ' + std::to_string(1 + next(3)) + ".25\n";
  scratch.write("big.beam", beam);
  scratch.write("dialogue", "big.fos\nbig.beam\nbig.out\n");
}

struct Trial {
  int status = -1;  // exit status, or 1000 + signal number
  std::string err;
  std::string out;
  double seconds = 0;
};

// Starts the program; after the first prompt has appeared, waits `delay`
// and sends `signal` (0: no signal).
Trial runOnce(const Scratch& scratch, int signal, std::chrono::microseconds delay) {
  // The prompt of an earlier trial must not pass for this one's.
  for (const char* name : {"big.out", ".stdout", ".stderr"}) std::filesystem::remove(scratch.path(name));
  const std::string dir = scratch.dir().string();
  const auto start = Clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) std::_Exit(120);
    ::dup2(::open("dialogue", O_RDONLY), 0);
    ::dup2(::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    ::execl(BEAMCORR_BINARY, BEAMCORR_BINARY, static_cast<char*>(nullptr));
    std::_Exit(121);
  }
  int raw = 0;
  if (signal != 0) {
    // The console events are taken once the run frame is up, that is before the first prompt.
    while (scratch.read(".stdout").empty() && ::waitpid(child, &raw, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(delay);
    ::kill(child, signal);
  }
  while (::waitpid(child, &raw, 0) < 0) {
  }
  Trial trial;
  trial.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  trial.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
  trial.err = scratch.read(".stderr");
  trial.out = scratch.read("big.out");
  return trial;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

TEST(InterruptUnderLoad, EventsAtRandomMomentsLeaveOnlyCompleteLines) {
  Scratch scratch;
  writeWorkload(scratch);
  const Trial full = runOnce(scratch, 0, {});
  ASSERT_EQ(full.status, 0) << full.err;
  ASSERT_TRUE(full.err.empty());
  const std::size_t fullLines = lines(full.out).size();
  ASSERT_EQ(fullLines, 4u + (kRecords - 1) + 2u);

  struct Event {
    int signal, status;
    const char* name;
  };
  const Event events[] = {{SIGINT, 130, "control-C"}, {SIGQUIT, 1, "control-BREAK"}, {SIGHUP, 2, "window-CLOSE"}};
  constexpr int kTrialsPerEvent = 3;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(full.seconds));
  const std::regex level("^.{17}  [0-9A-F]{8}  .{17}  .{10}  .+$");

  int trial = 0;
  for (int k = 0; k < kTrialsPerEvent; ++k) {
    for (const Event& event : events) {
      // Stratified over the length of a whole run: each event meets early and late moments.
      const auto slice = span / static_cast<int>(std::size(events) * kTrialsPerEvent);
      const auto delay =
          slice * trial++ + std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(
                                0, std::max<std::int64_t>(static_cast<std::int64_t>(slice.count()), 1))(random));
      SCOPED_TRACE(std::string(event.name) + " after " + std::to_string(delay.count()) + " us, seed " +
                   std::to_string(seed));
      const Trial t = runOnce(scratch, event.signal, delay);

      // The output so far is a prefix of the whole output, cut at a line end.
      ASSERT_LE(t.out.size(), full.out.size());
      EXPECT_EQ(full.out.compare(0, t.out.size(), t.out), 0) << "the output differs from the uninterrupted run";
      EXPECT_TRUE(t.out.empty() || t.out.ends_with("\r\n")) << "a torn last line";
      const std::vector<std::string> out = lines(t.out);
      for (std::size_t i = 4; i < out.size() && i < fullLines - 2; ++i)
        ASSERT_EQ(out[i].size(), kRowColumns + 1) << "row " << i;  // 108 columns and the CR

      if (t.status == 0) {  // the run was complete before the event came
        EXPECT_EQ(t.out, full.out);
        EXPECT_TRUE(t.err.empty());
        continue;
      }
      EXPECT_EQ(t.status, event.status);
      const std::vector<std::string> report = lines(t.err);
      ASSERT_GE(report.size(), 2u);
      EXPECT_EQ(report[0], std::string("beamcorr: error (200): program aborting due to ") + event.name + " event");
      EXPECT_EQ(report[1].rfind("Image", 0), 0u);
      for (std::size_t i = 2; i < report.size(); ++i)
        EXPECT_TRUE(std::regex_match(report[i], level)) << "after the report: " << report[i];
      EXPECT_TRUE(t.err.ends_with("\n"));
    }
  }
}

}  // namespace
