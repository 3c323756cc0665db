#!/usr/bin/env bash
# Times one program built three ways and run under Wine: BASIC compiled by ziva32c, and the
# same program in C compiled by clang at -O0 and at -O2 (freestanding like the runtime, linked by
# ziva32-link against the runtime object). Prints each run time (best of a few runs) and the
# ratios. Programs: sieve_checksum (integers: a sieve run several times, then a nested-loop
# checksum; the default) and mandelbrot (floating point: the Mandelbrot recurrence on a grid).
#
# usage: bench/run.sh [build-directory] [program]   (default: build; it must hold src/ziva32c
#                       and src/ziva32-link, and src/runtime/ziva32rt.o must exist)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
compiler=$build/src/ziva32c
linker=$build/src/ziva32-link
runtime=$root/src/runtime/ziva32rt.o
program=${2:-sieve_checksum}
runs=${BENCH_RUNS:-3}
clang_flags=(--target=i686-w64-windows-gnu -ffreestanding -fno-builtin -nostdinc
  -fno-asynchronous-unwind-tables -fno-unwind-tables -mno-stack-arg-probe -fno-stack-protector
  -fno-addrsig -g0)

for tool in "$compiler" "$linker" "$runtime"; do
  [ -e "$tool" ] || { echo "missing $tool: build the project first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ziva32-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/runtime"
ln -s "$runtime" "$work/src/runtime/ziva32rt.o"
cp "$root/bench/$program.bas" "$root/bench/$program.c" "$work/"

for level in O0 O2; do
  clang "${clang_flags[@]}" "-$level" -c "$work/$program.c" -o "$work/c_$level.o"
  "$linker" --entry ZRMAIN -o "$work/c_$level.exe" "$work/c_$level.o" "$runtime"
done
# An empty program shows how much of each time is starting Wine and the process.
printf 'void __ziva32_exit(int code);\nint ZRMAIN(void) { __ziva32_exit(0); return 0; }\n' >"$work/empty.c"
clang "${clang_flags[@]}" -O2 -c "$work/empty.c" -o "$work/empty.o"
"$linker" --entry ZRMAIN -o "$work/empty.exe" "$work/empty.o" "$runtime"
have_basic=1
if ! (cd "$work" && "$compiler" "$program.bas" -o basic.exe) 2>"$work/compile.err"; then
  have_basic=0
  echo "ziva32c could not build the BASIC program:"
  cat "$work/compile.err"
  echo
fi

# Best wall time of $runs runs, in milliseconds; the program's output goes to $work/NAME.out.
best_ms() {
  local exe=$1 best="" start end ms
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    (cd "$work" && "$root/scripts/wine-run.sh" "$exe") >"$work/$exe.out"
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# One run first, so that the Wine server is up before anything is timed.
(cd "$work" && "$root/scripts/wine-run.sh" c_O2.exe) >/dev/null

empty=$(best_ms empty.exe)
o0=$(best_ms c_O0.exe)
o2=$(best_ms c_O2.exe)
echo "output:"
sed 's/^/  /' "$work/c_O2.exe.out"
if ! cmp -s "$work/c_O0.exe.out" "$work/c_O2.exe.out"; then
  echo "the -O0 and -O2 builds disagree:" >&2
  cat "$work/c_O0.exe.out" >&2
  exit 1
fi
printf '%-18s %8s\n' "build" "time"
printf '%-18s %6d ms\n' "empty program" "$empty" "clang -O0" "$o0" "clang -O2" "$o2"
if [ $have_basic -eq 1 ]; then
  basic=$(best_ms basic.exe)
  printf '%-18s %6d ms\n' "ziva32c" "$basic"
  if ! cmp -s "$work/basic.exe.out" "$work/c_O2.exe.out"; then
    echo "the BASIC program printed something else:"
    sed 's/^/  /' "$work/basic.exe.out"
  fi
  awk -v b="$basic" -v z="$o0" -v t="$o2" 'BEGIN {
    printf "ziva32c / clang -O0: %.2f\n", b / z
    printf "ziva32c / clang -O2: %.2f\n", b / t
    printf "clang -O0 / clang -O2: %.2f\n", z / t }'
else
  awk -v z="$o0" -v t="$o2" 'BEGIN { printf "clang -O0 / clang -O2: %.2f\n", z / t }'
fi
echo "(wall times include starting the program under Wine: see the empty program)"
