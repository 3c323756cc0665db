#!/usr/bin/env bash
# Times --emit-tokens on a generated program (100,000 lines by default) and prints the figures.
# Usage: bench/lex_bench.sh [path/to/ziva32c] [lines]
# Without a compiler path, a Release build is made in build-bench (two jobs at most).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
compiler="${1:-}"
lines="${2:-100000}"
if [[ -z "$compiler" ]]; then
    cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DZIVA32_BUILD_TESTS=OFF -DZIVA32_BUILD_RUNTIME=OFF >/dev/null
    ninja -C "$root/build-bench" -j2 ziva32c >/dev/null
    compiler="$root/build-bench/src/ziva32c"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/gen_program.py" "$lines" >"$work/prog.bas"

# Wall time and processor time (user + system) of each run; on a busy machine the processor
# time is the steadier figure.
best_wall=""
best_cpu=""
for run in 1 2 3 4 5; do
    /usr/bin/time -f "%e %U %S" -o "$work/time" \
        "$compiler" "$work/prog.bas" --emit-tokens -o "$work/prog.tokens.txt"
    read -r wall user sys <"$work/time"
    wall_ms=$(awk -v w="$wall" 'BEGIN { printf "%d", w * 1000 }')
    cpu_ms=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')
    if [[ -z "$best_wall" || $wall_ms -lt $best_wall ]]; then best_wall=$wall_ms; fi
    if [[ -z "$best_cpu" || $cpu_ms -lt $best_cpu ]]; then best_cpu=$cpu_ms; fi
    echo "run $run: ${wall_ms} ms wall, ${cpu_ms} ms processor (user $user s, system $sys s)"
done

echo "source lines:     $(wc -l <"$work/prog.bas")"
echo "source bytes:     $(wc -c <"$work/prog.bas")"
echo "tokens:           $(grep -c '^[0-9][0-9][0-9][0-9]' "$work/prog.tokens.txt" || true)"
echo "dump bytes:       $(wc -c <"$work/prog.tokens.txt")"
echo "best wall:        ${best_wall} ms"
echo "best processor:   ${best_cpu} ms"
echo "load average:     $(cut -d' ' -f1-3 /proc/loadavg)"
