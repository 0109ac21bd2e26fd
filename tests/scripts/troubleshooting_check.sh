#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# troubleshooting_check.sh BINARY - runs the program once for each cause that
# the troubleshooting tables of README.md and beamcorr.1 name, and checks the
# status and the report line they give for it. Causes that depend on file
# permissions run as the user nobody when the script runs as root. The
# window-CLOSE row is checked by hangup_trials.py. Prints one line per case
# and "N passed, N failed".
set -uo pipefail
binary=$(realpath "$1")
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

reflection='NREF
3
# h k l
1 0 0 0 0 0 10.0 0.5 0 0
2 0 0 0 0 0 10.0 1.5 0 0
'
fresh() {
  rm -rf "$work/run" && mkdir "$work/run" && chmod 777 "$work/run" && cd "$work/run" || exit 1
  printf '%s' "$reflection" > in.fos
  printf '1.0 2.0\n' > beam.dat
}
# check NAME STATUS LINE: the last run's status and a line of its standard error.
check() {
  if [ "$status" -eq "$2" ] && grep -qxF -- "$3" err; then
    passed=$((passed + 1)); echo "ok   $1"
  else
    failed=$((failed + 1)); echo "FAIL $1: status $status (want $2), standard error:"; sed 's/^/     /' err
  fi
}
run() { "$binary" "$@" 2> err > out; status=$?; }
dialogue() { printf '%s' "$1" | "$binary" 2> err > out; status=$?; }
as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$binary" "$@" 2> err > out
  else
    "$binary" "$@" 2> err > out
  fi
  status=$?
}
here() { echo "$work/run"; }

fresh; : > in.fos; run in.fos beam.dat out.fos
check "empty reflection file" 24 "beamcorr: severe (24): end-of-file during read, unit 1, file $(here)/in.fos"
fresh; printf 'a\nb\n' > in.fos; run in.fos beam.dat out.fos
check "no NREF line" 24 "beamcorr: severe (24): end-of-file during read, unit 1, file $(here)/in.fos"
fresh; printf 'NREF\n5\n# c\n' > in.fos; run in.fos beam.dat out.fos
check "block shorter than the count" 24 "beamcorr: $(here)/in.fos:4: (end of file)"
fresh; run ni.fos beam.dat out.fos
check "missing reflection file" 29 "beamcorr: severe (29): file not found, unit 1, file $(here)/ni.fos"
fresh; run in.fos baem.dat out.fos
check "missing beam file" 29 "beamcorr: severe (29): file not found, unit 2, file $(here)/baem.dat"
fresh; dialogue $'my file.fos\nbeam.dat\nout.fos\n'
check "a dialogue name cut at a blank" 29 "beamcorr: severe (29): file not found, unit 1, file $(here)/my"
fresh; dialogue $'~/in.fos\nbeam.dat\nout.fos\n'
check "an unexpanded ~ in the dialogue" 29 "beamcorr: severe (29): file not found, unit 1, file $(here)/~/in.fos"
fresh; dialogue $'in.fos\n,\nout.fos\n'
check "empty name in the dialogue" 29 "beamcorr: severe (29): file not found, unit 2, file "
fresh; run in.fos beam.dat ''
check "empty name as an argument" 29 "beamcorr: severe (29): file not found, unit 3, file "
fresh; run in.fos beam.dat out/x.fos
check "missing output folder" 29 "beamcorr: severe (29): file not found, unit 3, file $(here)/out/x.fos"
fresh; dialogue $'/\nbeam.dat\nout.fos\n'
check "a folder as the name" 9 "beamcorr: severe (9): permission to access file denied, unit 1, file /"
fresh; chmod 000 beam.dat; as_user in.fos beam.dat out.fos
check "a file that may be neither written nor read" 9 \
  "beamcorr: severe (9): permission to access file denied, unit 2, file $(here)/beam.dat"
fresh; chmod 200 beam.dat; as_user in.fos beam.dat out.fos
check "a write-only input file" 9 "beamcorr: severe (9): permission to access file denied, unit 2, file $(here)/beam.dat"
fresh; chmod 555 .; as_user in.fos beam.dat out.fos; chmod 777 .
check "an output file in a folder that may not be written" 9 \
  "beamcorr: severe (9): permission to access file denied, unit 3, file $(here)/out.fos"
# A read-only file system: a read-only mount in a mount namespace of its own.
fresh; mkdir ro
if [ "$(id -u)" -eq 0 ] && unshare -m true 2> /dev/null; then
  unshare -m sh -c 'mount -t tmpfs -o ro tmpfs ro && exec "$0" in.fos beam.dat ro/out.fos' "$binary" 2> err > out
  status=$?
  check "an output file on a read-only file system" 9 \
    "beamcorr: severe (9): permission to access file denied, unit 3, file $(here)/ro/out.fos"
else
  echo "skip an output file on a read-only file system (needs root and mount namespaces)"
fi
fresh; printf 'old\n' > out.fos; chmod 444 out.fos; as_user in.fos beam.dat out.fos
check "write-protected output file" 47 "beamcorr: severe (47): write to READONLY file, unit 3, file $(here)/out.fos"
[ "$(cat out.fos)" = old ] || { failed=$((failed + 1)); echo "FAIL write-protected output file changed"; }
fresh; run in.fos beam.dat in.fos
check "output names an input file" 47 "beamcorr: severe (47): write to READONLY file, unit 3, file $(here)/in.fos"
fresh; dialogue $'in.fos\nbeam.dat\n'
check "standard input ends before the third name" 24 "beamcorr: severe (24): end-of-file during read, unit 5, file CONIN\$"
fresh; dialogue $'in.fos beam.dat out.fos\n'
check "three names typed on one line" 24 "beamcorr: severe (24): end-of-file during read, unit 5, file CONIN\$"
fresh; dialogue $'\'in.fos\nbeam.dat\nout.fos\n'
check "unclosed quote in the dialogue" 59 "beamcorr: severe (59): list-directed I/O syntax error, unit 5, file CONIN\$"
# Names of more than 256 characters, typed and given; nothing is created.
long=$(printf 'n%.0s' $(seq 300))
fresh; dialogue "in.fos"$'\n'"beam.dat"$'\n'"$long"$'\n'
check "a name of 300 characters in the dialogue" 43 \
  "beamcorr: severe (43): file name specification error, unit 3, file ${long:0:256}"
[ -z "$(ls | grep '^nnn')" ] || { failed=$((failed + 1)); echo "FAIL a long typed name created a file"; }
fresh; run in.fos beam.dat "$long"
check "a name of 300 characters as an argument" 43 \
  "beamcorr: severe (43): file name specification error, unit 3, file ${long:0:256}"
fresh; run in.fos beam.dat "$(printf 'd%.0s' $(seq 256))"
check "a part of the path longer than 255 bytes" 43 \
  "beamcorr: severe (43): file name specification error, unit 3, file $(printf 'd%.0s' $(seq 256))"
fresh; printf 'NREF\n12a\n' > in.fos; run in.fos beam.dat out.fos
check "count field not an integer" 64 "beamcorr: severe (64): input conversion error, unit -5, file Internal Formatted Read"
fresh; printf 'NREF\n2\n# c\n1 2 3 4 5 6 7 8 9\n' > in.fos; run in.fos beam.dat out.fos
check "data line with nine values" 24 \
  "beamcorr: severe (24): end-of-file during read, unit -5, file Internal List-Directed Read"
fresh; printf 'NREF\n2\n# c\n   \n' > in.fos; run in.fos beam.dat out.fos
check "blank data line" 24 "beamcorr: $(here)/in.fos:4: (blank line)"
fresh; printf 'NREF\n2\n# c\n1 2 x 4 5 6 7 8 9 10\n' > in.fos; run in.fos beam.dat out.fos
check "a value that is not a number" 59 \
  "beamcorr: severe (59): list-directed I/O syntax error, unit -5, file Internal List-Directed Read"
fresh; printf "NREF\n2\n# c\n1 2 3 4 5 6 'x' 8 9 10\n" > in.fos; run in.fos beam.dat out.fos
check "a quoted value on a data line" 64 \
  "beamcorr: severe (64): input conversion error, unit -5, file Internal List-Directed Read"
fresh; printf 'NREF\n2\n# c\n1 2 99999999999 4 5 6 7 8 9 10\n' > in.fos; run in.fos beam.dat out.fos
check "an integer out of range" 64 "beamcorr: severe (64): input conversion error, unit -5, file Internal List-Directed Read"
fresh; printf 'NREF\n2\n# c\n1 2 3 4 5 6 1e99 8 9 10\n' > in.fos; run in.fos beam.dat out.fos
check "a real out of range" 64 "beamcorr: $(here)/in.fos:4: 1 2 3 4 5 6 1e99 8 9 10"
fresh; run in.fos beam.dat /dev/full
check "a full disk" 38 "beamcorr: No space left on device"
fresh; { printf 'NREF\n100\n# c\n'; yes '1 0 0 0 0 0 10.0 0.5 0 0' | head -n 99; } > in.fos
(ulimit -f 1; exec "$binary" in.fos beam.dat out.fos) 2>&1 | cat > err; status=${PIPESTATUS[0]}
check "a file-size limit" 38 "beamcorr: File too large"
# More output than a pipe holds, so the writes meet the reader's end: a
# named pipe reports it, standard output given as "-" ends quietly.
fresh; { printf 'NREF\n3000\n# c\n'; yes '1 0 0 0 0 0 10.0 0.5 0 0' | head -n 2999; } > in.fos
mkfifo fifo; { timeout 20 sh -c 'head -c 10 < fifo' > /dev/null 2>&1 & }; run in.fos beam.dat fifo
check "a named pipe whose reader stopped" 38 "beamcorr: Broken pipe"
"$binary" - beam.dat - < in.fos 2> err | head -3 > out; status=${PIPESTATUS[0]}
if [ "$status" -eq 141 ] && [ ! -s err ] && [ "$(wc -l < out)" -eq 3 ]; then
  passed=$((passed + 1)); echo "ok   standard output whose reader stopped"
else
  failed=$((failed + 1)); echo "FAIL standard output whose reader stopped: status $status"; cat err
fi
fresh; run --verison
check "an unknown option" 2 "beamcorr: unrecognized option '--verison'"
fresh; run my file.fos beam.dat out.fos
check "a name with a blank not quoted for the shell" 2 \
  "beamcorr: expected 3 file names (reflection file, beam file, output file), got 4"

# SIGTERM ends the run with the default action: status 143, no report, the
# output file holds whole lines only.
fresh
{ printf 'NREF\n400000\n# c\n'; yes '1 0 0 0 0 0 10.0 0.5 0 0' | head -n 399999; } > in.fos
"$binary" in.fos beam.dat out.fos 2> err & pid=$!
for _ in $(seq 100); do [ -s out.fos ] && break; sleep 0.05; done
sleep 0.2; kill -TERM "$pid"; wait "$pid"; status=$?
if [ "$status" -eq 143 ] && [ ! -s err ] && [ -z "$(tail -c 2 out.fos | od -An -c | tr -d ' ' | grep -v '\\r\\n')" ]; then
  passed=$((passed + 1)); echo "ok   SIGTERM"
else
  failed=$((failed + 1)); echo "FAIL SIGTERM: status $status"; tail -c 80 out.fos | od -c | tail -3
fi

# Unscaled rows without a message: --verbose counts them, --strict refuses them.
fresh; printf '0.1 2.0\n' > beam.dat; run -v in.fos beam.dat out.fos
check "a beam table that covers no look-up value" 0 \
  "beamcorr: 2 rows left unscaled (reflection file lines 4, 5): no beam key above their look-up values, 0.5 to 1.5"
fresh; printf '0.1 2.0\n' > beam.dat; run --strict in.fos beam.dat out.fos
check "--strict and rows left unscaled" 3 "beamcorr: strict: 2 rows left unscaled (reflection file lines 4, 5)"
fresh; printf '1.0 2.0\n0.5 3.0\n' > beam.dat; run --interpolate in.fos beam.dat out.fos
check "--interpolate and keys that fall" 3 "beamcorr: $(here)/beam.dat:2: beam keys must increase for --interpolate"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
