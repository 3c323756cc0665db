#!/usr/bin/env bash
# Compiles one BASIC program with ziva32c, runs it under Wine and compares what it does with what
# it should do:
#   NAME.out   the exact bytes expected on standard output (lines end in CR LF)
#   NAME.in    standard input (optional; empty input otherwise)
#   NAME.code  the expected exit code (optional; 0 otherwise)
#   NAME.files/ files the program needs beside it, such as include files (optional; copied into
#              the directory the program is compiled and run in)
#   NAME.args  more compiler arguments, one line (optional), e.g. -I lib
#   NAME.gui   the program opens windows (optional marker, beside the program or the expected
#              files): it runs inside a virtual X display
#              (xvfb-run) of its own. When the program asks for a screenshot (gui-session.sh),
#              the picture must not be blank; it is kept as $ZIVA32_ARTIFACTS/NAME.png when that
#              variable names a directory.
# The expected files are looked up beside the program, or in the directory given by --expect.
# Exit status: 0 when everything matches, 1 on a mismatch or a failed compile, and 77 (skipped)
# while the compiler still stops before code generation (exit 2 with the driver message of code
# 5) or the program uses a built-in that is not available yet (only errors of code 2010).
#
# usage: run-program.sh [--expect DIR] path/to/ziva32c path/to/ziva32rt.o path/to/NAME.bas
set -uo pipefail

expect_dir=""
if [ "${1:-}" = "--expect" ]; then
  expect_dir=$2
  shift 2
fi
if [ $# -ne 3 ]; then
  echo "usage: run-program.sh [--expect DIR] ziva32c ziva32rt.o program.bas" >&2
  exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
compiler=$(realpath "$1")
runtime=$(realpath "$2")
program=$(realpath "$3")
name=$(basename "$program" .bas)
[ -n "$expect_dir" ] || expect_dir=$(dirname "$program")
expected_out="$expect_dir/$name.out"
expected_in="$expect_dir/$name.in"
expected_code_file="$expect_dir/$name.code"
if [ ! -f "$expected_out" ]; then
  echo "no expected output $expected_out" >&2
  exit 2
fi
expected_code=0
[ -f "$expected_code_file" ] && expected_code=$(tr -d ' \r\n' <"$expected_code_file")

work=$(mktemp -d "${TMPDIR:-/tmp}/ziva32-prog.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The compiler finds the runtime object at src/runtime/ziva32rt.o below its working directory;
# compiling inside the scratch directory also keeps any file the compiler writes there.
mkdir -p "$work/src/runtime"
ln -s "$runtime" "$work/src/runtime/ziva32rt.o"
cp "$program" "$work/$name.bas"
companions="$(dirname "$program")/$name.files"
[ -d "$companions" ] && cp -R "$companions/." "$work/"
extra_args=()
[ -f "$(dirname "$program")/$name.args" ] && read -r -a extra_args <"$(dirname "$program")/$name.args"

(cd "$work" && "$compiler" "${extra_args[@]}" "$name.bas" -o "$name.exe") >"$work/compile.out" 2>"$work/compile.err"
compile_status=$?
if [ $compile_status -eq 2 ] && grep -q '(code 5)' "$work/compile.err"; then
  echo "skipped: the compiler does not build executables yet"
  cat "$work/compile.err"
  exit 77
fi
# A program that uses a built-in whose runtime part is not built yet (diagnostic code 2010) waits
# for that part, like a program waits for the unbuilt stages.
if [ $compile_status -eq 11 ] && grep -q '(code 2010,' "$work/compile.err" &&
   [ "$(grep -c '^error\[' "$work/compile.err")" = "$(grep -c '(code 2010,' "$work/compile.err")" ]; then
  echo "skipped: the program uses a built-in that is not available yet"
  cat "$work/compile.err"
  exit 77
fi
if [ $compile_status -ne 0 ]; then
  echo "FAIL: $name.bas did not compile (exit $compile_status)"
  cat "$work/compile.out" "$work/compile.err"
  exit 1
fi

input=/dev/null
[ -f "$expected_in" ] && input=$expected_in
runner=("$here/wine-run.sh")
if [ -f "$(dirname "$program")/$name.gui" ] || [ -f "$expect_dir/$name.gui" ]; then
  # The search for a free display starts at a number of this process's own, so programs started
  # at the same moment rarely try the same one (xvfb-run moves on when one is taken).
  runner=(xvfb-run -n $((100 + $$ % 20000)) -a -s "-screen 0 1024x768x24" "$here/gui-session.sh")
fi
# A program that never ends is stopped after two minutes (exit status 124).
(cd "$work" && timeout --kill-after=5 120 "${runner[@]}" "$name.exe") <"$input" >"$work/actual.out" 2>"$work/run.err"
code=$?
[ $code -eq 124 ] && echo "FAIL: $name did not end within two minutes"

status=0
if [ -f "$work/screenshot.ready" ]; then
  # A blank picture has one colour; a drawn window has many.
  colours=$(identify -format '%k' "$work/screenshot.png" 2>/dev/null || echo 0)
  if [ "${colours:-0}" -lt 3 ]; then
    status=1
    echo "FAIL: the screenshot of $name is blank or missing ($colours colours)"
  fi
  if [ -n "${ZIVA32_ARTIFACTS:-}" ] && [ -f "$work/screenshot.png" ]; then
    mkdir -p "$ZIVA32_ARTIFACTS" && cp "$work/screenshot.png" "$ZIVA32_ARTIFACTS/$name.png"
  fi
fi
if ! cmp -s "$expected_out" "$work/actual.out"; then
  status=1
  echo "FAIL: standard output of $name differs (CR shown as \\r)"
  echo "--- program $name.bas"
  cat -n "$program"
  # Make the line ends visible, so a missing CR is as plain as a wrong word.
  sed 's/\r/\\r/g' "$expected_out" >"$work/expected.shown"
  sed 's/\r/\\r/g' "$work/actual.out" >"$work/actual.shown"
  diff -u --label expected --label actual "$work/expected.shown" "$work/actual.shown"
fi
if [ "$code" != "$expected_code" ]; then
  status=1
  echo "FAIL: $name exited with $code, expected $expected_code"
fi
if [ $status -ne 0 ] && [ -s "$work/run.err" ]; then
  echo "--- standard error"
  cat "$work/run.err"
fi
[ $status -eq 0 ] && echo "ok: $name"
exit $status
