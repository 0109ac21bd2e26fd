// SPDX-License-Identifier: MIT
// field_edits.h - the fixed-field edits one at a time, and a record without
// a channel: for the tests, fuzz targets and benchmarks.
//
// formatRecord builds the record that writeFixed (fixed_field.h) would hand
// to the channel, by the same builder, into out (room for recordLength
// bytes); formatReflectionRow the row of writeReflectionRow. formatInteger, formatFixed and formatGeneral are the edits
// Iw, Fw.d and Gw.d (under scale factor 1) of one value: each writes exactly `width` characters to out (caller-owned)
// and never allocates. parseIntegerField is the Iw input edit of one field: 0 and the value, or 64 with the value
// unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "textio/statements/fixed_field.h"

namespace beamcorr::textio::detail {

std::size_t recordLength(FieldFormat format, std::span<const OutputItem> items);
void formatRecord(FieldFormat format, std::span<const OutputItem> items, char* out);
// The 108 bytes writeReflectionRow hands to the channel.
void formatReflectionRow(std::span<const std::int32_t, 3> indices, std::span<const float, 7> values, char* out);

void formatInteger(std::int32_t value, int width, char* out);
void formatFixed(float value, int width, int digits, char* out);
void formatGeneral(float value, int width, int digits, char* out);
int parseIntegerField(std::string_view field, std::int32_t& value);

}  // namespace beamcorr::textio::detail
