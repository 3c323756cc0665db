#!/usr/bin/env python3
"""Writes large generated programs for timing the compiler.

Usage:
  gen_program.py LINES > prog.bas
      A program that touches every token family (comments, labels, every literal form), for
      lexer timing. It is not meant to compile.
  gen_program.py --shape compute --lang basic|c LINES > prog.bas / prog.c
      The same integer program in BASIC or in C: functions of 1,000 simple statements each
      (assignments with arithmetic, one-line IF/ELSE, a short FOR loop, XOR/AND), about 1,006
      lines per function, and an entry that calls every function and prints a checksum. Both
      languages print the same number, so a build of either can be checked against the other.
"""
import argparse
import sys

TOKEN_BLOCK = [
    "' procedure {n}: comments, labels and every literal form",
    "FUNCTION Compute{n}(BYVAL a AS LONG, b AS DOUBLE) AS LONG",
    "    LOCAL total&, ratio#, name$",
    "    total& = a * {n} + &H{n:X} + &B1010 + &O17 + 1_000",
    "    ratio# = b / 3.14159 + 1.5E-3 + .25 + 2D+4",
    "    name$ = \"item \"\"{n}\"\" done\" & STR$(total&)",
    "    IF total& >= 10 AND ratio# <> 0 THEN total& += 1 ELSE total& -= 1",
    "    FOR i& = 1 TO 10 STEP 2: total& = total& MOD 7: NEXT",
    "again{n}:",
    "    SELECT CASE total&",
    "        CASE 1, 2: PRINT \"small\"; total&",
    "        CASE ELSE: total& XOR= &HFF",
    "    END SELECT",
    "    REM a remark on line {n}",
    "    d = #2024-01-{d:02}#",
    "    Compute{n} = total& \\ 2",
    "END FUNCTION",
    "",
]


def token_program(lines: int) -> str:
    out = []
    n = 0
    while len(out) < lines:
        n += 1
        out.extend(line.format(n=n, d=n % 28 + 1) for line in TOKEN_BLOCK)
    return "\r\n".join(out[:lines]) + "\r\n"


# ---- the compute program ------------------------------------------------------------------

STATEMENTS_PER_FUNCTION = 1000
LINES_PER_FUNCTION = STATEMENTS_PER_FUNCTION + 6  # header, locals, result, end, blank line
VARIABLES = ["a", "b", "c", "d", "e"]

# Values may wrap around 32 bits (multiplication); both languages wrap the same way on this
# target, and the masks and the final AND keep the printed checksum small.


def statement(k: int, lang: str) -> str:
    """The k-th statement of a function; the operands rotate so that no two lines are alike."""
    v = VARIABLES
    x, y, z = v[k % 5], v[(k + 1) % 5], v[(k + 2) % 5]
    n = k % 97 + 1
    form = k % 6
    if lang == "basic":
        if form == 0:
            return f"{x} = {y} * {n % 7 + 2} + {z} - {n}"
        if form == 1:
            return f"{x} = ({y} - {z}) AND 4095"
        if form == 2:
            return f"IF {x} > {y} THEN {z} = {x} - {y} ELSE {z} = {y} + {n}"
        if form == 3:
            return f"{x} = {y} XOR {z} XOR {n}"
        if form == 4:
            return f"FOR i = 1 TO {k % 4 + 2}: {x} = {x} + i: NEXT"
        return f"{x} = ({y} AND {z}) + {x} \\ {n % 5 + 2}"
    if form == 0:
        return f"{x} = {y} * {n % 7 + 2} + {z} - {n};"
    if form == 1:
        return f"{x} = ({y} - {z}) & 4095;"
    if form == 2:
        return f"if ({x} > {y}) {z} = {x} - {y}; else {z} = {y} + {n};"
    if form == 3:
        return f"{x} = {y} ^ {z} ^ {n};"
    if form == 4:
        return f"for (i = 1; i <= {k % 4 + 2}; i++) {x} = {x} + i;"
    return f"{x} = ({y} & {z}) + {x} / {n % 5 + 2};"


def compute_function(f: int, lang: str) -> list:
    body = [statement(k + f, lang) for k in range(STATEMENTS_PER_FUNCTION)]
    if lang == "basic":
        return ([f"FUNCTION Work{f}(BYVAL p AS LONG) AS LONG",
                 "    LOCAL a AS LONG, b AS LONG, c AS LONG, d AS LONG, e AS LONG, i AS LONG",
                 "    a = p AND 65535"]
                + ["    " + line for line in body]
                + ["    Work" + str(f) + " = (a + b + c + d + e) AND 65535", "END FUNCTION", ""])
    return ([f"static int Work{f}(int p) {{",
             "    int a = p & 65535, b = 0, c = 0, d = 0, e = 0, i;"]
            + ["    " + line for line in body]
            + ["    return (a + b + c + d + e) & 65535;", "}", ""])


def compute_entry(functions: int, lang: str) -> list:
    if lang == "basic":
        return (["FUNCTION ZRMAIN() AS LONG", "    LOCAL s AS LONG"]
                + [f"    s = (s * 3 + Work{f}({f})) AND 16777215" for f in range(1, functions + 1)]
                + ["    PRINT s", "END FUNCTION"])
    return (["int main(void) {", "    int s = 0;"]
            + [f"    s = (s * 3 + Work{f}({f})) & 16777215;" for f in range(1, functions + 1)]
            + ["    printf(\"%d\\n\", s);", "    return 0;", "}"])


def compute_program(lines: int, lang: str) -> str:
    functions = max(1, round(lines / STATEMENTS_PER_FUNCTION))
    out = [] if lang == "basic" else ["#include <stdio.h>", ""]
    for f in range(1, functions + 1):
        out.extend(compute_function(f, lang))
    out.extend(compute_entry(functions, lang))
    newline = "\r\n" if lang == "basic" else "\n"
    return newline.join(out) + newline


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("lines", nargs="?", type=int, default=100000)
    parser.add_argument("--shape", choices=["tokens", "compute"], default="tokens")
    parser.add_argument("--lang", choices=["basic", "c"], default="basic")
    args = parser.parse_args()
    if args.shape == "tokens":
        if args.lang != "basic":
            parser.error("the token program exists only in BASIC")
        sys.stdout.write(token_program(args.lines))
    else:
        sys.stdout.write(compute_program(args.lines, args.lang))


if __name__ == "__main__":
    main()
