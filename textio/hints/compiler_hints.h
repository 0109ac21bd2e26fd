// SPDX-License-Identifier: MIT
// compiler_hints.h - the compiler hints the program uses, one macro per kind.
//
// A hint is a claim about speed, so each kind is named here once, with the
// uses it has and what each buys: the change of the whole-run count when the
// hint is taken away, measured with bench/callgrind_run.sh (instructions per
// record at 100000 records x 100000 beam entries, the default workload;
// deterministic). A hint stays only where the count shows it pays; a hint
// that buys about nothing is dropped, not kept in reserve. When code under a
// hint changes, measure it again and update its line here.
//
// Measured on the program of 2026-12-14 (3,357 instructions per record
// before the record path's rework, 3,244 after its output side):
//
// BEAMCORR_FLATTEN (gnu::flatten): inline every call in the function's body.
//   buildReflectionRow (fixed_record.cpp), the fields of the row: 1,329 ->
//   1,058 per record for the row's fields (-271, 8 % of the run; measured on
//   the row written from its values, 3,210 per record).
//
// BEAMCORR_ALWAYS_INLINE (gnu::always_inline): inline into every caller.
//   Measured again on the reader whose inner loop takes blanks, tabs, commas
//   and continued records (3,397 per record):
//   The free-format scan (scanNumber, digitRun, digitBound; number_token.h):
//   -64 per record (-66 for the values of a block line, +2 a beam entry).
//   The reader's inner loops (plainElements, plainItems; free_reader.cpp):
//   -104 per record (-70 for the values of a block line, -34 a beam entry).
//   Dropped, as buying nothing or less: the record write's checks and
//   hand-over (channelForWrite, handOver: 0 while the channel table was
//   forced inline too; the table is a static object now, which needs no
//   hint), the channel table and the delivery of a read record (table,
//   deliver: they cost 10 per record), the rounding's entry (roundScaled: 0),
//   the conversion of a scanned value (convertFast: it costs 3, and 12 on the
//   reader above).
//
// BEAMCORR_NOINLINE (gnu::noinline): never inline.
//   fill (channel_read.cpp), the read that refills a channel's buffer:
//   -16 per record, 3,416 -> 3,400, the line read 169 -> 161 (readRecord
//   stays small; measured on the program with its channels split by idea).
//   awaitLine (channel_read.cpp), the rest of a read that found no line
//   waiting: -2 per record, 3,227 -> 3,225 (the line read 152 -> 151, a beam
//   entry 490 -> 489). refusedWrite (channel_write.cpp), the checks of a
//   channel's first write: -2 per record (the record write
//   144 -> 142). Both measured on the program of 2026-12-14 whose channel
//   records carry a space behind them.
//   Dropped: takeListed (fixed_field.cpp: 0).
//
// BEAMCORR_COLD (gnu::cold): rarely called: its calls are taken as unlikely
//   and it is compiled for size.
//   roundScaledExactly (scaled_decimal.h), the exact path of the rounding:
//   1,092 -> 1,082 per record for the row's fields (-10).
//   Dropped: writeSpecialValue (real_edit.cpp: -1).
//
// BEAMCORR_LIKELY(condition) (__builtin_expect): the condition is usually
//   true. No use left: the rounding's integer lanes in roundScaled bought 9
//   per record before the row's G fields took their decade from a table, 0
//   after (1,082 either way).
#pragma once

#define BEAMCORR_FLATTEN [[gnu::flatten]]
#define BEAMCORR_ALWAYS_INLINE [[gnu::always_inline]]
#define BEAMCORR_NOINLINE [[gnu::noinline]]
#define BEAMCORR_COLD [[gnu::cold]]
#define BEAMCORR_LIKELY(condition) __builtin_expect(static_cast<bool>(condition), true)
