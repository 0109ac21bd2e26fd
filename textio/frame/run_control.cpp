// SPDX-License-Identifier: MIT
// run_control.cpp - implements run_control.h: start-up, end of run, fatal reports and console events.
//
// Whoever ends the run first holds the ending lock until the process is gone:
// the interrupt thread, a fatal report or the normal end. So two reports never
// mix, and an interrupt after the last channel is closed changes nothing.
#include "textio/frame/run_control.h"

#include <fcntl.h>
#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "textio/channels/record_channel.h"
#include "textio/frame/detail/location_line.h"
#include "textio/frame/detail/report_text.h"
#include "textio/platform/platform.h"

namespace beamcorr::textio {
namespace {

using detail::ReportText;

constexpr std::string_view kPrefix = "beamcorr";

struct ConsoleEvent {
  int signal;
  const char* name;
  int exitStatus;
};
// Control-C exits 130, the usual status of an interrupted command: an aborted
// run must never look like a successful one.
constexpr ConsoleEvent kEvents[] = {
    {SIGINT, "control-C", 130},
    {SIGQUIT, "control-BREAK", 1},
    {SIGHUP, "window-CLOSE", 2},
};
constexpr const ConsoleEvent& kWindowClose = kEvents[2];
// The status of a filter whose reader went away (128 + SIGPIPE).
constexpr int kReaderGoneStatus = 128 + SIGPIPE;

std::atomic<ExitHook> exitHook{nullptr};
std::atomic<bool> runFinished{false};
std::atomic<pid_t> eventThreadProcess{0};
// Taken at start-up: once the terminal has hung up it no longer answers as one.
std::atomic<bool> inputIsTerminal{false};

std::mutex ending;
// The report is composed here, under the ending lock, so that it needs no
// memory when memory is exhausted.
ReportText reportSpace;

sigset_t consoleSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const ConsoleEvent& event : kEvents) sigaddset(&set, event.signal);
  return set;
}

std::string_view severityWord(int severity) { return severity == kSeverityError ? "error" : "severe"; }

// "<prefix>: <severity> (<n>): <text>" without a line end.
void appendReportLine(ReportText& out, int message, int channel, std::string_view word) {
  const IoMessage* entry = findMessage(message);
  if (entry == nullptr) entry = &kUnlistedMessage;
  out.append(kPrefix);
  out.append(": ");
  out.append(severityWord(entry->severity));
  out.append(" (");
  out.appendNumber(message);
  out.append("): ");
  for (const char* p = entry->text; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      out.appendNumber(channel);
      ++p;
    } else if (p[0] == '%' && p[1] == 's') {
      out.append(word);
      ++p;
    } else {
      out.append({p, 1});
    }
  }
}

void writeToStandardError(std::string_view text) {
  while (!text.empty()) {
    ssize_t put = platform::current().write(STDERR_FILENO, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

bool keepsPlatformError(int message) {
  return message == kOpenFailure || message == kWriteError || message == kReadError;
}
// Reports of exhausted memory, whose trace must not allocate.
bool memoryExhausted(int message) {
  return message == kNoMemory || message == kRecordOverflow || message == kNoBufferMemory;
}

void writeReport(int message, int channel, std::string_view word, std::string_view parsed = {}) {
  ReportText& report = reportSpace;
  report.clear();
  detail::appendLocationLine(report, message, channel, word, parsed);
  int error = keepsPlatformError(message) ? channelPlatformError(channel) : 0;
  if (error != 0) {
    char text[256];
    report.append(kPrefix);
    report.append(": ");
    report.append(strerror_r(error, text, sizeof text));
    report.append("\n");
  }
  appendReportLine(report, message, channel, word);
  report.append("\n");
  detail::appendStackTrace(
      report, memoryExhausted(message) ? detail::RoutineNames::addressesOnly : detail::RoutineNames::named);
  writeToStandardError(report.view());
}

// The event's report and the closing of the channels; the caller holds the
// ending lock and ends the process with the event's exit status.
void reportEvent(const ConsoleEvent& event) {
  writeReport(kInterruptMessage, 0, event.name);
  closeAll();
}

// A read of a terminal that has gone away fails with EIO, or meets end of
// file, often before the hang-up signal arrives: that failure is the
// window-CLOSE event. End of file is also what a typed end-of-input gives; a
// terminal that has hung up no longer answers as a terminal, a live one does.
bool terminalWentAway(int message, int channel) {
  if (!inputIsTerminal || !channelReadsStandardInput(channel)) return false;
  if (message == kReadError) return channelPlatformError(channel) == EIO;
  return message == kEndOfFile && platform::current().isatty(STDIN_FILENO) != 1;
}

// The output given as "-" is a pipe whose reader has gone: a filter ends
// quietly then, as one killed by SIGPIPE would. A named output file, or the
// console channel, still reports the failed write.
bool readerWentAway(int message, int channel) {
  return message == kWriteError && channelPlatformError(channel) == EPIPE && channelIsGivenStream(channel);
}

void handleConsoleEvents() {
  sigset_t set = consoleSignals();
  for (;;) {
    int signal = 0;
    if (platform::current().signalWait(&set, &signal) != 0) continue;
    const ConsoleEvent* event = nullptr;
    for (const ConsoleEvent& candidate : kEvents)
      if (candidate.signal == signal) event = &candidate;
    if (event == nullptr) continue;
    std::unique_lock lock(ending);
    if (runFinished) continue;  // the run is complete; the process is ending normally
    reportEvent(*event);
    platform::endProcess(event->exitStatus);
  }
}

// A closed standard stream is opened on the null device before anything else
// is opened, so no file of the run can take its descriptor and receive what
// is meant for that stream. Standard input then reads as end of file, and
// prompts and reports are discarded.
void openClosedStandardStreams() {
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    const platform::Calls& os = platform::current();
    if (os.descriptorFlags(stream) != -1 || errno != EBADF) continue;
    int opened = os.open("/dev/null", O_RDWR, 0);
    if (opened < 0 || opened == stream) continue;
    os.dup2(opened, stream);
    os.close(opened);
  }
}

void maskFloatingPointExceptions() {
  fesetround(FE_TONEAREST);
  feclearexcept(FE_ALL_EXCEPT);
  fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(_mm_getcsr() | 0x1F80u);  // every exception mask, the denormal operand one included
#endif
}

// Console events are taken by a thread of their own: the signals are blocked
// in every thread and collected there with sigwait.
void startEventThread() {
  sigset_t set = consoleSignals();
  const platform::Calls& os = platform::current();
  os.signalMask(SIG_BLOCK, &set, nullptr);
  pid_t self = os.processId();
  if (eventThreadProcess == self) return;
  try {
    std::thread(handleConsoleEvents).detach();
    eventThreadProcess = self;
  } catch (const std::system_error&) {
    os.signalMask(SIG_UNBLOCK, &set, nullptr);  // no thread: the default actions stay
  }
}

}  // namespace

std::string reportLine(int message, int channel, std::string_view fileName) {
  auto text = std::make_unique<ReportText>();
  appendReportLine(*text, message, channel, fileName);
  return std::string(text->view());
}

int runProgram(Driver driver) {
  openClosedStandardStreams();
  inputIsTerminal = platform::current().isatty(STDIN_FILENO) == 1;
  runFinished = false;
  maskFloatingPointExceptions();
  // A write to a pipe whose reader is gone fails with EPIPE, and a write
  // beyond the file-size limit with EFBIG; the record layer reports both as
  // failure 38, instead of the process ending silently by the signal.
  platform::current().ignoreSignal(SIGPIPE);
  platform::current().ignoreSignal(SIGXFSZ);
  detail::prepareStackTrace();
  startEventThread();
  try {
    driver();
  } catch (const std::bad_alloc&) {
    fatalIoError(kNoMemory, 0, {});
  } catch (const std::length_error&) {
    fatalIoError(kNoMemory, 0, {});
  }
  std::lock_guard lock(ending);
  CloseResult closed = closeAll();
  runFinished = true;
  if (closed.failure == 0) return 0;
  writeReport(closed.failure, closed.channel, channelName(closed.channel));
  return closed.failure;
}

void enterComputeMode() {
#if defined(__x86_64__) || defined(__i386__)
  constexpr unsigned kFlushToZero = 0x8000u;
  constexpr unsigned kDenormalsAreZero = 0x0040u;
  _mm_setcsr((_mm_getcsr() | kFlushToZero) & ~kDenormalsAreZero);
#elif defined(__aarch64__)
  unsigned long control;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(control));
  control |= 1ul << 24;  // FZ
  __asm__ __volatile__("msr fpcr, %0" : : "r"(control));
#endif
  // The record layer always serialises writeRecord with closeAll, so the
  // thread-safe mode needs nothing more here.
}

void fatalIoError(int message, int channel, std::string_view fileName, std::string_view parsed) {
  std::unique_lock lock(ending);
  int status = message;
  if (terminalWentAway(message, channel)) {
    reportEvent(kWindowClose);
    status = kWindowClose.exitStatus;
  } else if (readerWentAway(message, channel)) {
    closeAll();
    status = kReaderGoneStatus;
  } else {
    writeReport(message, channel, fileName, parsed);
    closeAll();
  }
  // A hook that throws releases the lock on its way out; otherwise the lock
  // is held until the process is gone, so no event report can follow this one.
  if (ExitHook hook = exitHook.load()) hook(status);
  platform::endProcess(status);
}

void fatalChannelError(int message, int channel) { fatalIoError(message, channel, channelName(channel)); }

void setExitHook(ExitHook hook) { exitHook = hook; }

}  // namespace beamcorr::textio
