// SPDX-License-Identifier: MIT
// location_line.h - composes the location line of report_location.h (internal).
//
// appendLocationLine adds "beamcorr: NAME:N: TEXT" and LF to the report when
// the failure (message, channel, the report's file name) is a read that has
// one, and nothing otherwise; for a read of unit -5, `parsed` is the text
// that read was given. It does not allocate.
#pragma once

#include <string_view>

#include "textio/frame/detail/report_text.h"

namespace beamcorr::textio::detail {

void appendLocationLine(ReportText& report, int message, int channel, std::string_view fileName,
                        std::string_view parsed);

}  // namespace beamcorr::textio::detail
