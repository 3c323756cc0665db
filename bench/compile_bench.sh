#!/usr/bin/env bash
# Compile speed and peak memory of ziva32c against tcc (and clang -O0 for reference), on the
# same generated integer program written in BASIC and in C (bench/gen_program.py --shape
# compute). Every command runs several times; the script prints the best and the median wall
# time, the best processor time (user + system), the peak resident memory, and the ratios.
#
# usage: bench/compile_bench.sh [build-directory] [lines]
#   build-directory  default build-rel (make it with: cmake -S . -B build-rel -G Ninja
#                    -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel -j2)
#   lines            default 100000 (1,000 statements per function)
# environment: BENCH_RUNS (default 5)
#
# What each ziva32c line measures:
#   lex        --emit-tokens: lexing and the token dump
#   --emit-ast lexing, preprocessing, parsing and the AST dump
#   front end  lexing, preprocessing, parsing and analysis, writing nothing (the ziva32-front-end
#              tool built beside the compiler)
#   analysed   --emit-ir: the front end, lowering and the IR check (the report it writes is
#              fixed, so this is everything up to the IR)
#   -c         everything up to the COFF object
#   build      the whole build: compile and link to a PE executable
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build-rel}")
lines=${2:-100000}
runs=${BENCH_RUNS:-5}
compiler=$build/src/ziva32c
front_end=$build/src/ziva32-front-end
[ -x "$compiler" ] || { echo "missing $compiler: build the project first" >&2; exit 1; }
[ -x "$front_end" ] || { echo "missing $front_end: build the project first" >&2; exit 1; }
have_tcc=1
command -v tcc >/dev/null || { have_tcc=0; echo "tcc is not installed (scripts/setup.sh installs it)" >&2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ziva32-compile-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/gen_program.py" --shape compute --lang basic "$lines" >"$work/big.bas"
python3 "$root/bench/gen_program.py" --shape compute --lang c "$lines" >"$work/big.c"

# Runs a command $runs times in $work; sets wall_best, wall_median, cpu_best (milliseconds) and
# peak (KiB, the largest of the runs). A failing command is reported and gives empty figures.
measure() {
  local walls=() cpus=() peak_max=0 wall user sys peak_kb
  wall_best="" wall_median="" cpu_best="" peak=""
  for _ in $(seq "$runs"); do
    if ! (cd "$work" && /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >"$work/cmd.out" 2>&1); then
      echo "failed: $*" >&2
      sed 's/^/  /' "$work/cmd.out" | head -20 >&2
      return 0
    fi
    read -r wall user sys peak_kb <"$work/time"
    walls+=("$(awk -v w="$wall" 'BEGIN { printf "%d", w * 1000 }')")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')")
    if [ "$peak_kb" -gt "$peak_max" ]; then peak_max=$peak_kb; fi
  done
  wall_best=$(printf '%s\n' "${walls[@]}" | sort -n | head -1)
  wall_median=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  cpu_best=$(printf '%s\n' "${cpus[@]}" | sort -n | head -1)
  peak=$peak_max
}

declare -A best median cpu mem
row() {
  local name=$1
  shift
  measure "$@"
  best[$name]=$wall_best
  median[$name]=$wall_median
  cpu[$name]=$cpu_best
  mem[$name]=$peak
  if [ -n "$wall_best" ]; then
    printf '%-22s %8d %8d %8d %9.1f\n' "$name" "$wall_best" "$wall_median" "$cpu_best" \
      "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
  else
    printf '%-22s %8s\n' "$name" "failed"
  fi
}

# The runtime object is found next to the compiler's build (src/runtime/ziva32rt.o).
mkdir -p "$work/src/runtime"
if [ -f "$root/src/runtime/ziva32rt.o" ]; then
  ln -s "$root/src/runtime/ziva32rt.o" "$work/src/runtime/ziva32rt.o"
fi

echo "program: $(wc -l <"$work/big.bas") lines, $(wc -c <"$work/big.bas") bytes of BASIC;" \
  "$(wc -l <"$work/big.c") lines, $(wc -c <"$work/big.c") bytes of C; $runs runs each"
printf '%-22s %8s %8s %8s %9s\n' "" "best ms" "median" "cpu ms" "peak MiB"
row "ziva32c lex" "$compiler" big.bas --emit-tokens -o big.tokens
row "ziva32c --emit-ast" "$compiler" big.bas --emit-ast -o big.ast
row "ziva32c front end" "$front_end" big.bas
row "ziva32c analysed" "$compiler" big.bas --emit-ir -o big.ir
row "ziva32c -c" "$compiler" big.bas -c -o big.obj
row "ziva32c build" "$compiler" big.bas -o big.exe
if [ $have_tcc -eq 1 ]; then
  row "tcc -c" tcc -c big.c -o big_tcc.o
  row "tcc build" tcc big.c -o big_tcc
fi
row "clang -O0 -c" clang -O0 -c big.c -o big_clang.o

ratio() {  # ratio NAME OVER: the best wall times, the best processor times and the peaks of two rows
  local a=$1 b=$2
  if [ -n "${best[$a]:-}" ] && [ -n "${best[$b]:-}" ]; then
    awk -v ta="${best[$a]}" -v tb="${best[$b]}" -v ca="${cpu[$a]}" -v cb="${cpu[$b]}" \
      -v ma="${mem[$a]}" -v mb="${mem[$b]}" -v name="$a / $b" 'BEGIN {
        printf "%-36s wall %7.2f   cpu %7.2f   peak %6.2f\n", name, ta / (tb > 0 ? tb : 1),
          ca / (cb > 0 ? cb : 10), ma / mb }'
  fi
}
echo "ratios (best wall time; best processor time, at least 10 ms; peak memory):"
ratio "ziva32c front end" "tcc -c"
ratio "ziva32c analysed" "tcc -c"
ratio "ziva32c -c" "tcc -c"
ratio "ziva32c build" "tcc build"
ratio "ziva32c -c" "clang -O0 -c"

# Both programs print the same checksum; run them when the tools are there (not timed).
if [ -f "$work/big.exe" ] && [ -f "$work/big_tcc" ] && [ -x "$root/scripts/wine-run.sh" ]; then
  expected=$("$work/big_tcc")
  # Standard error goes nowhere: a Wine server started by this run outlives it, and holding the
  # script's error stream open would keep a pipeline reading the script's output waiting.
  got=$(cd "$work" && "$root/scripts/wine-run.sh" big.exe 2>/dev/null </dev/null | tr -d '\r' | tr -d ' ')
  if [ "$got" = "$expected" ]; then
    echo "check: both programs print $expected"
  else
    echo "check: the BASIC program printed '$got', the C program '$expected'"
  fi
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
