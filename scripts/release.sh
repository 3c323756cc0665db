#!/usr/bin/env bash
# Writes the release archives:
#   dist/ziva32-<version>-win64.zip            ziva32c.exe, ziva32-link.exe (64-bit Windows, no DLLs)
#   dist/ziva32-<version>-linux-x86_64.tar.gz  ziva32c, ziva32-link (64-bit Linux)
# each holding one folder ziva32-<version>/ with the runtime object ziva32rt.o, examples/ and
# README.md beside the tools (the compiler finds the runtime object next to itself).
#   usage: scripts/release.sh [--only windows|linux] [--windows-build DIR] [--linux-build DIR]
#                             [--dist DIR]
# Builds that are not given are made (build-win64 by scripts/build-windows.sh, build-release as a
# Release build of the host).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
only=""
windows_build=""
linux_build=""
dist=$root/dist
while [ $# -gt 0 ]; do
  case "$1" in
    --only) only=$2; shift 2 ;;
    --windows-build) windows_build=$2; shift 2 ;;
    --linux-build) linux_build=$2; shift 2 ;;
    --dist) dist=$2; shift 2 ;;
    *) echo "usage: release.sh [--only windows|linux] [--windows-build DIR] [--linux-build DIR] [--dist DIR]" >&2
       exit 2 ;;
  esac
done
version=$(sed -n 's/.*ZIVA32 Compiler version \([0-9][0-9.]*\).*/\1/p' "$root/src/driver/cli.h")
[ -n "$version" ] || { echo "release.sh: no version in src/driver/cli.h" >&2; exit 1; }
folder=ziva32-$version
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
stage=$(mktemp -d "${TMPDIR:-/tmp}/ziva32-release.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# Copies the tools and everything beside them into $stage/<platform>/$folder.
stage_folder() {
  local platform=$1 tools_dir=$2
  shift 2
  local target=$stage/$platform/$folder
  mkdir -p "$target/examples"
  for tool in "$@" ziva32rt.o; do
    cp "$tools_dir/$tool" "$target/"
  done
  cp "$root"/examples/*.bas "$target/examples/"
  cp "$root/README.md" "$target/"
  echo "$stage/$platform"
}

if [ "$only" != "linux" ]; then
  [ -n "$windows_build" ] || windows_build=$("$root/scripts/build-windows.sh")
  [ -d "$windows_build/src" ] && windows_build=$windows_build/src
  parent=$(stage_folder windows "$windows_build" ziva32c.exe ziva32-link.exe)
  rm -f "$dist/$folder-win64.zip"
  (cd "$parent" && zip -qr "$dist/$folder-win64.zip" "$folder")
  echo "$dist/$folder-win64.zip"
fi
if [ "$only" != "windows" ]; then
  if [ -z "$linux_build" ]; then
    linux_build=$root/build-release
    cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZIVA32_BUILD_TESTS=OFF >/dev/null
    cmake --build "$linux_build" -j"$(nproc)" >/dev/null
  fi
  [ -d "$linux_build/src" ] && linux_build=$linux_build/src
  parent=$(stage_folder linux "$linux_build" ziva32c ziva32-link)
  tar -C "$parent" -czf "$dist/$folder-linux-x86_64.tar.gz" "$folder"
  echo "$dist/$folder-linux-x86_64.tar.gz"
fi
