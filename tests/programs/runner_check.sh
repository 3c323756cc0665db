#!/usr/bin/env bash
# Checks scripts/run-program.sh itself with stand-in compilers: a Windows program built by clang
# (it prints two lines and ends with exit code 3) is handed out as the "compiled" program, so
# that matching and mismatching output and exit codes, a failed compile and a compiler that stops
# at its unbuilt stages each give the runner's status for them.
#
# usage: runner_check.sh ziva32-link ziva32rt.o
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linker=$(realpath "$1")
runtime=$(realpath "$2")
runner=$root/scripts/run-program.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/ziva32-runner.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/prog.c" <<'C'
void __ziva32_print_str(const char* s);
void __ziva32_print(int n);
void __ziva32_exit(int code);
int ZRMAIN(void) {
    __ziva32_print_str("answer ");
    __ziva32_print(42);
    __ziva32_print_str("end\r\n");
    __ziva32_exit(3);
    return 0;
}
C
clang --target=i686-w64-windows-gnu -O1 -ffreestanding -fno-builtin -nostdinc -fno-asynchronous-unwind-tables \
  -mno-stack-arg-probe -fno-addrsig -g0 -c "$work/prog.c" -o "$work/prog.o" || exit 1
"$linker" --entry ZRMAIN -o "$work/prog.exe" "$work/prog.o" "$runtime" || exit 1

# Stand-in compilers, called as: compiler NAME.bas -o NAME.exe
printf '#!/bin/sh\ncp %s "$3"\n' "$work/prog.exe" >"$work/builds"
printf '#!/bin/sh\necho "error[semantic] something is wrong" >&2\nexit 11\n' >"$work/fails"
printf '#!/bin/sh\necho "error[driver] not built yet (code 5)" >&2\nexit 2\n' >"$work/unbuilt"
printf '#!/bin/sh\necho "error[semantic] '"'"'X'"'"' is not available yet (code 2010, file 1:1:1)" >&2\nexit 11\n' >"$work/waits"
printf '#!/bin/sh\necho "error[semantic] a (code 2010, file 1:1:1)" >&2\necho "error[semantic] b (code 2013, file 1:2:1)" >&2\nexit 11\n' >"$work/mixed"
chmod +x "$work/builds" "$work/fails" "$work/unbuilt" "$work/waits" "$work/mixed"
echo "' any program" >"$work/p.bas"

failures=0
# expect STATUS COMPILER OUT CODE: writes the expected files, runs the runner, checks its status.
expect() {
  local want=$1 compiler=$2 out=$3 code=$4 got
  printf '%b' "$out" >"$work/p.out"
  rm -f "$work/p.code"
  [ -n "$code" ] && echo "$code" >"$work/p.code"
  "$runner" "$compiler" "$runtime" "$work/p.bas" >"$work/runner.log" 2>&1
  got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL: expected status $want, got $got (compiler $(basename "$compiler"), output '$out', code '$code')"
    cat "$work/runner.log"
    failures=$((failures + 1))
  fi
}

expect 0 "$work/builds" 'answer 42\r\nend\r\n' 3
expect 1 "$work/builds" 'answer 42\r\nend\r\n' ''        # exit code 3, 0 expected
expect 1 "$work/builds" 'answer 42\nend\r\n' 3           # a missing CR is a difference
expect 1 "$work/builds" 'answer 42\r\nend\r\nmore\r\n' 3 # a missing line too
expect 1 "$work/fails" 'answer 42\r\nend\r\n' 3
expect 77 "$work/unbuilt" 'answer 42\r\nend\r\n' 3
expect 77 "$work/waits" 'answer 42\r\nend\r\n' 3
expect 1 "$work/mixed" 'answer 42\r\nend\r\n' 3
exit $((failures != 0))
