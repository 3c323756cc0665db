#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly over its seed corpus.
# Usage: scripts/fuzz.sh [seconds per target]   (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build_dir=${ZIVA32_FUZZ_BUILD_DIR:-build-fuzz}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DZIVA32_FUZZ=ON -DZIVA32_BUILD_TESTS=OFF -DZIVA32_BUILD_RUNTIME=OFF >/dev/null
cmake --build "$build_dir"

status=0
for source in tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  corpus=tests/fuzz/corpus/${name%_fuzz}
  work=$(mktemp -d)
  # New inputs go to a scratch directory; the seed corpus in the repository stays as it is.
  if [ -d "$corpus" ]; then cp -r "$corpus/." "$work/"; fi
  # The parser also starts from the programs corpus: real programs reach deep into the grammar
  # and into the analyser behind it.
  # (Prefixed, so that no seed of the fuzz corpus is overwritten by a program of the same name.)
  if [ "$name" = parser_fuzz ]; then
    for program in tests/programs/*.bas; do cp "$program" "$work/program-$(basename "$program")"; done
  fi
  echo "== $name: ${seconds}s"
  if ! "$build_dir/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build_dir/$name-" "$work" 2>"$build_dir/$name.log"; then
    echo "$name found a failure; see $build_dir/$name.log" >&2
    tail -40 "$build_dir/$name.log" >&2
    status=1
  fi
  rm -rf "$work"
done
exit $status
