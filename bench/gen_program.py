#!/usr/bin/env python3
"""Writes a large BASIC program that touches every token family, for lexer timing.

Usage: gen_program.py LINES > prog.bas
"""
import sys

BLOCK = [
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


def main() -> None:
    lines = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    out = []
    n = 0
    while len(out) < lines:
        n += 1
        out.extend(line.format(n=n, d=n % 28 + 1) for line in BLOCK)
    sys.stdout.write("\r\n".join(out[:lines]) + "\r\n")


if __name__ == "__main__":
    main()
