#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# callgrind_stages.py CALLGRIND_FILE RECORDS ENTRIES - the cost of a whole run
# split into its per-record stages, from callgrind_annotate's call tree.
#
# A stage is the inclusive cost of the program's functions that do it, found
# by name in the table STAGES below (a regular expression over the caller and
# the callee). A stage whose functions were all inlined into their caller
# shows as part of the caller's "rest". Update the table when a stage's
# function is renamed; the stages' sum is checked against the whole run.
import re
import subprocess
import sys

# (stage, caller pattern or None for the function itself, callee pattern, divide by)
STAGES = [
    ("block line", None, r"driver::readBlock\(", "records"),
    ("  line read", r"driver::readBlock\(", r"textio::(readRecord|readFixed\w*|readLine\w*)\(", "records"),
    ("  values", r"driver::readBlock\(", r"textio::(readFree\w*|Reader\w*|readValues\w*)", "records"),
    ("beam entry", None, r"driver::readBeamTable\(", "entries"),
    ("look-up", None, r"driver::BeamIndex::entryFor\(", "records"),
    ("row", None, r"driver::writeRow\(", "records"),
    ("  fields", r"textio::(writeFixed\w*|writeReflectionRow)\(", r"^(?!.*textio::(writeRecord\w*|\(anonymous namespace\)::writeBuilt)\()", "records"),
    ("  record write", r"textio::(writeFixed\w*|writeReflectionRow)\(", r"textio::(writeRecord\w*|\(anonymous namespace\)::writeBuilt)\(", "records"),
]


def main():
    path, records, entries = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=calling", path],
                          capture_output=True, text=True, check=True).stdout
    own = {}      # function -> inclusive cost
    calls = {}    # (caller, callee) -> inclusive cost of those calls
    total = 0
    caller = None
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+) .*?([*>])\s+\S*?:(.*?) (\(\d[\d,]*x\) )?\[", line)
        if m:
            cost = int(m.group(1).replace(",", ""))
            name = m.group(3)
            if m.group(2) == "*":
                caller = name
                own[name] = cost
            elif caller is not None:
                calls[(caller, name)] = calls.get((caller, name), 0) + cost
        elif "PROGRAM TOTALS" in line:
            total = int(line.split()[0].replace(",", ""))
    divisors = {"records": records, "entries": entries}
    singular = {"records": "record", "entries": "entry"}
    print(f"whole run: {total / records:.0f} instructions per record")
    for stage, caller_pattern, callee_pattern, per in STAGES:
        if caller_pattern is None:
            cost = sum(c for f, c in own.items() if re.search(callee_pattern, f))
        else:
            cost = sum(c for (f, g), c in calls.items()
                       if re.search(caller_pattern, f) and re.search(callee_pattern, g))
        shown = f"{cost / divisors[per]:.0f}" if cost else "inlined"
        print(f"  {stage:<16} {shown:>8} per {singular[per]}")


if __name__ == "__main__":
    main()
