// SPDX-License-Identifier: MIT
// io_messages.h - the failure numbers of the I/O layer and their messages.
//
// A failing statement, channel operation or run ends with one of these
// numbers; the run frame turns it into the report line
//   beamcorr: <severity> (<number>): <text>
// where %d in the text is the channel number and %s the file name (or, for
// 200, the event's name). The number is also the exit status of a run that
// ends with it. Every failure number has a name here and a row in kMessages;
// code uses the names, never the bare numbers, and the check at the end of
// this header fails the build when a named number has no message.
//
// Data only: no layer below is needed, and every layer but the number
// conversions (which return no failures) may include it.
#pragma once

#include <string_view>

namespace beamcorr::textio {

inline constexpr int kPermissionDenied = 9;    // the platform refused access to the file
inline constexpr int kEndOfFile = 24;          // a read met the end of its file
inline constexpr int kCloseError = 28;         // closing a channel failed
inline constexpr int kFileNotFound = 29;       // a file that must exist does not
inline constexpr int kOpenFailure = 30;        // any other open failure (errno kept)
inline constexpr int kWriteError = 38;         // a write failed (errno kept)
inline constexpr int kReadError = 39;          // a read failed (errno kept)
inline constexpr int kNoMemory = 41;           // memory exhausted outside the channels
inline constexpr int kNoSuchDevice = 42;       // a device name with no device behind it
inline constexpr int kFileNameError = 43;      // a name the platform cannot take
inline constexpr int kReadOnlyFile = 47;       // a write to a channel opened for reading only
inline constexpr int kSyntaxError = 59;        // free-format text breaks the value grammar
inline constexpr int kConversionError = 64;    // a value outside its type, or of the wrong type
inline constexpr int kRecordOverflow = 66;     // no memory for an output record
inline constexpr int kNoBufferMemory = 98;     // no memory for a channel's read-ahead buffer
inline constexpr int kInterruptMessage = 200;  // a console event ends the run

inline constexpr int kSeveritySevere = 4;
inline constexpr int kSeverityError = 3;

struct IoMessage {
  int number;
  int severity;
  const char* text;  // printf-style: %d channel number, %s file name or word
};

inline constexpr IoMessage kMessages[] = {
    {kPermissionDenied, kSeveritySevere, "permission to access file denied, unit %d, file %s"},
    {kEndOfFile, kSeveritySevere, "end-of-file during read, unit %d, file %s"},
    {kCloseError, kSeveritySevere, "CLOSE error, unit %d, file %s"},
    {kFileNotFound, kSeveritySevere, "file not found, unit %d, file %s"},
    {kOpenFailure, kSeveritySevere, "open failure, unit %d, file %s"},
    {kWriteError, kSeveritySevere, "error during write, unit %d, file %s"},
    {kReadError, kSeveritySevere, "error during read, unit %d, file %s"},
    {kNoMemory, kSeveritySevere, "insufficient virtual memory"},
    {kNoSuchDevice, kSeveritySevere, "no such device, unit %d, file %s"},
    {kFileNameError, kSeveritySevere, "file name specification error, unit %d, file %s"},
    {kReadOnlyFile, kSeveritySevere, "write to READONLY file, unit %d, file %s"},
    {kSyntaxError, kSeveritySevere, "list-directed I/O syntax error, unit %d, file %s"},
    {kConversionError, kSeveritySevere, "input conversion error, unit %d, file %s"},
    {kRecordOverflow, kSeveritySevere, "output statement overflows record, unit %d, file %s"},
    {kNoBufferMemory, kSeveritySevere, "cannot allocate memory for the file buffer - out of memory, unit %d, file %s"},
    {kInterruptMessage, kSeverityError, "program aborting due to %s event"},
};

// The message of a number not in the table (none is reached today).
inline constexpr IoMessage kUnlistedMessage{0, kSeveritySevere, "unexpected failure, unit %d, file %s"};

// The message table entry for a number, or nullptr.
constexpr const IoMessage* findMessage(int number) {
  for (const IoMessage& m : kMessages)
    if (m.number == number) return &m;
  return nullptr;
}

namespace detail {
// Compares numbers only: a pointer compared in a constant expression is not
// constant under the sanitizers' instrumentation.
constexpr bool hasMessage(int number) {
  for (const IoMessage& m : kMessages)
    if (m.number == number) return true;
  return false;
}
constexpr bool everyNumberHasItsMessage() {
  constexpr int kNamed[] = {kPermissionDenied, kEndOfFile,      kCloseError,     kFileNotFound,
                            kOpenFailure,      kWriteError,     kReadError,      kNoMemory,
                            kNoSuchDevice,     kFileNameError,  kReadOnlyFile,   kSyntaxError,
                            kConversionError,  kRecordOverflow, kNoBufferMemory, kInterruptMessage};
  for (int number : kNamed)
    if (!hasMessage(number)) return false;
  return sizeof kNamed / sizeof kNamed[0] == sizeof kMessages / sizeof kMessages[0];
}
static_assert(everyNumberHasItsMessage(), "every failure number has exactly one message");
}  // namespace detail

}  // namespace beamcorr::textio
