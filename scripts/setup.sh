#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine. Quick when everything is present.
set -euo pipefail

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

need_packages=()
for package in cmake ninja-build g++ googletest libgtest-dev clang lld llvm libclang-rt-14-dev xvfb xauth imagemagick tcc; do
  have "$package" || need_packages+=("$package")
done
# Compiled programs are 32-bit Windows executables: they run under 32-bit Wine.
have wine || need_packages+=(wine)
have wine32:i386 || need_packages+=(wine32:i386)
# The Windows build of the compiler: MinGW-w64 cross tools, 64-bit Wine to run it, zip for releases.
for package in g++-mingw-w64-x86-64-posix wine64 zip unzip; do
  have "$package" || need_packages+=("$package")
done

if [ ${#need_packages[@]} -ne 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  as_root apt-get update
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y --no-install-recommends "${need_packages[@]}"
fi

"$(dirname "$0")/setup-i386-emulation.sh"

# Prepare a Wine prefix once, so the first test does not pay for it.
export WINEDEBUG=-all
if [ ! -f "${WINEPREFIX:-$HOME/.wine}/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
  wineserver -w || true
fi
