#!/usr/bin/env bash
# Cross-builds the compiler and the linker tool for 64-bit Windows with MinGW-w64:
# <build-dir>/src/ziva32c.exe and ziva32-link.exe, with the runtime object ziva32rt.o beside them
# (where the compiler looks for it). The executables need no DLL.
#   usage: scripts/build-windows.sh [build-dir]      (default: build-win64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build-win64}
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" >/dev/null
for tool in ziva32c.exe ziva32-link.exe ziva32rt.o; do
  [ -f "$build_dir/src/$tool" ] || { echo "build-windows.sh: $tool was not built" >&2; exit 1; }
done
echo "$build_dir/src"
