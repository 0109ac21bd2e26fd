// SPDX-License-Identifier: MIT
// run_control.h - the run frame: start-up, end of run, fatal reports, interrupts.
//
// runProgram(driver) performs the start-up (first every closed standard
// stream among 0, 1 and 2 opened on /dev/null, so that no file of the run
// takes its place; round to nearest, every floating-point exception masked,
// console events taken by a thread of their own, SIGPIPE and SIGXFSZ ignored
// so that a write to a pipe without a reader or beyond the file-size limit is
// an ordinary write failure, 38), calls the driver, closes every channel and returns the exit status
// for main to return: 0, or 28 after reporting a close failure ("CLOSE
// error", the first failing channel). The driver's first act is
// enterComputeMode(): flush-to-zero on and denormals-are-zero off on every
// processor, so no processor identification is needed.
//
// fatalIoError(message, channel, fileName) never returns. It writes one report
// to standard error in a single write, every line ending in LF:
//   [a read of a file, report_location.h]  beamcorr: NAME:N: TEXT
//   [for 30, 38, 39 with a kept errno]  beamcorr: <platform text of errno>
//   beamcorr: severe (N): <message text, %d = channel, %s = fileName>
//   <stack trace block>
// then closes every channel and ends the process with exit status N. A write
// failure (38) with EPIPE on an output given as "-" (connectStandardStream)
// is a reader that went away: no report, the channels closed, status 141, as
// for a filter ended by SIGPIPE.
// fatalChannelError(message, channel) is the same with the channel's own name
// (channelName) and kept error code.
//
// Memory exhaustion (std::bad_alloc, or std::length_error for a size beyond
// any allocation) escaping the driver ends the run with message 41,
// "insufficient virtual memory". Other exceptions are not caught, so an exit
// hook may end a run by throwing.
//
// Console events: SIGINT is control-C, SIGQUIT control-BREAK, SIGHUP
// window-CLOSE. They are blocked in every thread and taken with sigwait by
// the event thread, which writes "beamcorr: error (200): program aborting due
// to <event> event" and the stack trace block, closes the channels (waiting
// for a record being written) and exits 130, 1 and 2 respectively (130, the
// usual status of an interrupted command, so an aborted run never looks like
// a success). An event after the run's channels are closed at its normal end
// changes nothing. Only one way of ending runs: a fatal report and an event
// never both write. On a channel that reads standard input, when standard
// input was a terminal at start-up, a read failure (39) with EIO, and end of
// file (24) when standard input no longer answers as a terminal, are the
// terminal going away: fatalIoError ends the run as window-CLOSE instead.
//
// This is the only unit that ends the process.
#pragma once

#include <string>
#include <string_view>

#include "textio/messages/io_messages.h"

namespace beamcorr::textio {

// The failure numbers, their messages and findMessage are in
// textio/messages/io_messages.h.

// The report line without its line end, e.g.
// "beamcorr: severe (24): end-of-file during read, unit 1, file /tmp/a.fos".
std::string reportLine(int message, int channel, std::string_view fileName);

using Driver = void (*)();
int runProgram(Driver driver);
void enterComputeMode();

// For a read of unit -5, `parsed` is the text the read was given (the
// location line shows it).
[[noreturn]] void fatalIoError(int message, int channel, std::string_view fileName, std::string_view parsed = {});
[[noreturn]] void fatalChannelError(int message, int channel);

// Test seam: replaces the process exit after a fatal report (the report is
// written and the channels are closed first). The hook must not return
// normally (it may throw); a harness uses it to turn a fatal end into an
// exception. nullptr restores the process exit.
using ExitHook = void (*)(int status);
void setExitHook(ExitHook hook);

}  // namespace beamcorr::textio
