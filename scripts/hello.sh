#!/usr/bin/env bash
# From a fresh Debian machine to a running program: installs what is missing (scripts/setup.sh),
# builds the compiler and the runtime object, compiles examples/hello.bas into hello.exe and runs
# it under Wine, which prints "Hello, world!".
# ZIVA32_BUILD_DIR picks the build directory (default: build); ZIVA32_SKIP_SETUP=1 skips the
# setup on a machine that already has everything.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "${ZIVA32_SKIP_SETUP:-0}" = 1 ] || scripts/setup.sh

build_dir=${ZIVA32_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target ziva32c ziva32rt -j2 >/dev/null
# Run from the repository root, where the compiler finds the runtime at src/runtime/ziva32rt.o.
"$build_dir/src/ziva32c" examples/hello.bas -o "$build_dir/hello.exe"
scripts/wine-run.sh "$build_dir/hello.exe"
