#!/usr/bin/env bash
# Sets the machine up, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test, then runs each fuzzer briefly over its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

export WINEDEBUG=-all
build_dir=${ZIVA32_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIVA32_SANITIZE=ON
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure "$@"

scripts/fuzz.sh "${ZIVA32_FUZZ_SECONDS:-20}"
