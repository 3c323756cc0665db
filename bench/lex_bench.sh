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

best=""
for run in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$compiler" "$work/prog.bas" --emit-tokens -o "$work/prog.tokens.txt"
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [[ -z "$best" || $ms -lt $best ]]; then best=$ms; fi
    echo "run $run: ${ms} ms"
done

echo "source lines:   $(wc -l <"$work/prog.bas")"
echo "source bytes:   $(wc -c <"$work/prog.bas")"
echo "tokens:         $(grep -c '^[0-9][0-9][0-9][0-9]' "$work/prog.tokens.txt" || true)"
echo "dump bytes:     $(wc -c <"$work/prog.tokens.txt")"
echo "best of 5:      ${best} ms"
