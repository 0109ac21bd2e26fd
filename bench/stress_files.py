#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# stress_files.py OUTDIR - writes a few hundred small input files that each
# put one awkward value or line shape in front of the free-format reader, for
# bench/compare_builds.sh (STRESS_DIR). Every file is a reflection file
# (header, NREF line, count line, block lines of three integers and seven
# reals, trailer) and reads as a beam table as well (its lines as pairs of
# reals). Deterministic: the same files on every run.
import os
import random
import struct
import sys
from fractions import Fraction

PLAIN = "1 2 3  1564.41 -90.15 28.51 7.140 1.1885 21.1916 0.489"

TOKENS = [
    "1", "-2", "+3", "0", "-0", "1.5", ".5", "5.", ".", "+", "-", "1e", "1E+", "1.5E", "1.5E+", "1.5-", "1+5",
    "25-1", "1.0+3", "1d3", "1D-3", "2Q-2", "2q+2", "1e5", "1E-5", "3e", "4d", "5q", "1..2", "--1", "+-1", "1e5.3",
    "1+2.5", "1E5+3", ".+5", "1E.", "e5", ".E1", "1x", "x1", "abc", "3*1.5", "2*", "0*1", "0*", "2147483647*1",
    "2147483648*1", "99999999999999999999*1", "0000000000000000000003*7", "3*", "2*3*4", "+3*1", "1.5*2", "*5",
    "2147483647", "-2147483648", "2147483648", "-2147483649", "2147483647.9", "-2147483648.9", "2.9", "-2.9",
    "1E1", "1e10", "INF", "-inf", "+Infinity", "INFINITY", "INFIN", "infinite", "Inf(x)", "NaN", "-nan", "+NAN",
    "nan(abc_1)", "NaN(x y)", "nan()", "NAN(a-b)", "N", "I", "1I", "1N", "T", ".T", "f", ".F", "(1,2)", ")", "1)",
    "'x'", "\"y\"", "'a''b'", "1e39", "-1e39", "1e-46", "3.4028235E38", "3.40282357E38", "3.4028235677973366E38",
    "1.4E-45", "7.006492321624085e-46", "7.0064923216240862E-46", "1.17549435E-38", "0.1", "16777217",
    "16777219", "8388609.5", "1e2147483648", "1e-2147483648", "1.5e+0000000000000000000003", "12345678901234567890",
    "00000000000000000000012", "0.000000000000000000000000001234", "1" + "0" * 40, "9" * 20, "9" * 19,
    "1" * 19 + ".5", "0." + "0" * 18 + "1", "1" * 10 + "." + "1" * 10, "9" * 800 + "e-790", "1" * 810 + "E-800",
    "0." + "0" * 40 + "1" + "9" * 850, "1,", ",", ",,", "/", "1/", "1/2",
]


def halfway_cases(rng, count):
    """Decimal texts exactly halfway between two binary32 neighbours, and just either side."""
    out = []
    for _ in range(count):
        bits = rng.randrange(1, 0x7F7FFFFF)
        low = struct.unpack("<f", struct.pack("<I", bits))[0]
        high = struct.unpack("<f", struct.pack("<I", bits + 1))[0]
        mid = (Fraction(low) + Fraction(high)) / 2
        # The exact decimal expansion of the midpoint: a power of two in the denominator.
        num, den = mid.numerator, mid.denominator
        shift = den.bit_length() - 1
        digits = str(num * 5 ** shift)
        text = digits + "E-" + str(shift) if shift else digits
        out.append(text)
        out.append(digits + "1E-" + str(shift + 1))
        out.append(str(int(digits) - 1) + "9E-" + str(shift + 1) if int(digits) > 1 else digits)
    return out


def reflection_file(block, title):
    lines = ["TITLE   " + title, "CELL    79.100  79.100  37.900  90.000  90.000  90.000",
             "NREF    reflection count on the next line", "%10d  reflections" % len(block)]
    return "\n".join(lines + block + ["END", "# trailer"]) + "\n"


def value_line(token, column):
    values = PLAIN.split()
    values[column] = token
    return " ".join(values)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20261214)
    files = {}
    tokens = TOKENS + halfway_cases(rng, 12)
    for n, token in enumerate(tokens):
        for column in (0, 3, 9):
            block = [PLAIN, value_line(token, column), PLAIN]
            files["value%03d_col%d" % (n, column + 1)] = reflection_file(block, "value %d" % n)
    # Line shapes.
    shapes = {
        "tabs": [PLAIN.replace(" ", "\t"), "1\t2 3\t 1.5 2.5 3.5 4.5 5.5 6.5 7.5"],
        "cr_inside": ["1 2 3 1.5\r 2.5 3.5 4.5 5.5 6.5 7.5"],
        "commas": ["1,2,3,,,0.5,0.5,0.5,0.5,0.5", "1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 , 9 , 10"],
        "null_first": [",2,3 4 5 6 7 8 9 10"],
        "slash_mid": ["1 2 3 1.5 2.5 /", "1 2 3 1.5 2.5 / 9 9 9"],
        "slash_first": ["/"],
        "repeat": ["1 2 3 5*0.5 6 7", "1 2 3 7*", "3*1 7*2.5", "1 2 3 2*,0.5 5*1", "3*1 7*+.5e1"],
        "repeat_big": ["1 2 3 2147483647*1.5"],
        "quotes_mid": ["1 2 3 1.5 'text' 3 4 5 6 7"],
        "quote_open": ["1 2 3 'never closed"],
        "nine_values": ["1 2 3 4 5 6 7 8 9"],
        "eleven_values": ["1 2 3 4 5 6 7 8 9 10 11"],
        "comments": ["# a comment", PLAIN, "#", "#1 2 3 4 5 6 7 8 9 10"],
        "long_line": ["1 2 3 " + " " * 600 + "1 2 3 4 5 6 7"],
        "long_value": ["1 2 3 4 5 6 7 8 9 " + "1" * 700],
        "long_line_cut": ["1 2 3" + " " * 500 + "4 5 6 7 8 9 10"],
        "full_512": ["1 2 3 4 5 6 7 8 9 " + "1" * (512 - 18)],
        "blank_line": ["", PLAIN],
        "signs": ["+1 -2 +3 -1.5 +2.5 -.5 +.5 -0 +0 -0.0"],
        "exponents": ["1 2 3 1E2 1e2 1D2 1d2 1Q2 1q2 1E+2", "1 2 3 1E-2 1D-2 1Q-2 1e+02 1d+2 1q+2 25-1"],
        "specials": ["1 2 3 INF -INF NaN +NaN nan(q_1) Infinity -infinity"],
        "logical": ["1 2 3 T F .T .F t f true"],
    }
    for name, block in shapes.items():
        files["shape_" + name] = reflection_file(block, name)
    files["shape_crlf"] = reflection_file([PLAIN, "1 2 3 4 5 6 7 8 9 10"], "crlf").replace("\n", "\r\n")
    files["shape_cr_doubled"] = reflection_file([PLAIN], "cr").replace("\n", "\r\r\n")
    files["shape_no_final_newline"] = reflection_file([PLAIN], "nofinal").rstrip("\n")
    files["shape_count_wide"] = reflection_file([PLAIN], "count").replace("         1  reflections", "1")
    # Beam-table shapes (pairs of reals), still with a reflection file's frame.
    beam = {
        "beam_pairs": ["0.5 2.0", "0.6 2.1", "0.7, 2.2", "0.8\t2.3"],
        "beam_split": ["0.5", "2.0", "0.6 2.1"],
        "beam_bad": ["1.5 abc", "1.5 1e39", "1.5 1e-46", "T 1.0", "1.5 INF", "1.5 nan", "0.9 2.0"],
        "beam_key_only": ["0.5 2.0", "0.6"],
        "beam_repeat": ["2*1.5", "2*", "0.7 2.2"],
        "beam_slash": ["0.5 /", "0.6 2.1"],
    }
    for name, block in beam.items():
        files["shape_" + name] = reflection_file(block, name)
    for name, text in sorted(files.items()):
        with open(os.path.join(out, name), "w", newline="") as f:
            f.write(text)
    print("%d files in %s" % (len(files), out))


if __name__ == "__main__":
    main()
