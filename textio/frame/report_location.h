// SPDX-License-Identifier: MIT
// report_location.h - the line of a fatal report that says where in a file
// the failing read was.
//
// Before the report of a fatal failure of a read of channel 1 or 2 (end of
// file 24, read failure 39, syntax 59, conversion 64, buffer memory 98), or of
// any read of the internal file (unit -5) whose line came from such a channel,
// the report begins with one line:
//   beamcorr: NAME:N: TEXT
// NAME is the file's name as the report shows it for that channel, N the
// line's number in the file counting from 1 (the records as the record layer
// delivers them), TEXT the line with trailing blanks removed, at most its
// first 80 characters, each byte below 0x20 and 0x7F shown as '?', or
// "(blank line)" when nothing is left; for a read of unit -5 the line is the
// text that read parsed (the line buffer, which may hold less than the whole
// line). After end of file on the channel
// itself N is one more than the file's lines and TEXT "(end of file)"; after
// a failed platform read TEXT is "(read failed)"; a line that did not fit in
// memory shows its first characters. Console reads get no location line.
//
// reportInternalReadsAsLinesOf(channel) says that reads of unit -5 parse the
// line last read from that channel (the driver's LineBuffer holds the lines
// of the reflection file); without it unit -5 gets no location line.
#pragma once

namespace beamcorr::textio {

void reportInternalReadsAsLinesOf(int channel);

}  // namespace beamcorr::textio
