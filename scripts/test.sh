#!/usr/bin/env bash
# Sets the machine up, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test, checks the Windows build of the compiler, then runs each fuzzer briefly over
# its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

export WINEDEBUG=-all
build_dir=${ZIVA32_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIVA32_SANITIZE=ON
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure "$@"

# The compiler cross-built for Windows, run under 64-bit Wine.
scripts/windows-check.sh "$build_dir/src/ziva32c"

scripts/fuzz.sh "${ZIVA32_FUZZ_SECONDS:-20}"
