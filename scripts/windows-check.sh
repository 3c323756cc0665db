#!/usr/bin/env bash
# Checks the Windows build of the compiler: cross-builds ziva32c.exe and ziva32-link.exe, runs them
# under 64-bit Wine and runs what they build under 32-bit Wine.
#   - `ziva32c.exe --help` prints the same bytes as the host compiler's;
#   - programs compiled with input and output paths in Windows forms (relative, ..\, a drive
#     letter, C:\, \\?\, names that are not ASCII) print their expected output, and the image is
#     the host compiler's, byte for byte but for the time stamp;
#   - the win64 release zip, unpacked into an empty folder, compiles and runs hello.bas there.
#   usage: scripts/windows-check.sh <host ziva32c> [windows-build-dir]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ]; then
  echo "usage: windows-check.sh <host ziva32c> [windows-build-dir]" >&2
  exit 2
fi
host_compiler=$(realpath "$1")
tools=$("$root/scripts/build-windows.sh" "${2:-$root/build-win64}") || exit 1
win_compiler=$tools/ziva32c.exe
run64=$root/scripts/wine64-run.sh
run32=$root/scripts/wine-run.sh
programs=$root/tests/programs
failures=0

pass() { echo "PASS: $1"; }
fail() { echo "FAIL: $1" >&2; failures=$((failures + 1)); }

# Z:\... is how Wine names a host path.
windows_path() { echo "Z:$1" | tr '/' '\\'; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ziva32-win.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/progs/sub" "$work/host"

if cmp -s <("$run64" "$win_compiler" --help) <("$host_compiler" --help); then
  pass "ziva32c.exe --help prints the host compiler's text"
else
  fail "ziva32c.exe --help differs from the host compiler's"
fi

# Runs a built program under 32-bit Wine and compares its output with NAME.out.
check_output() {
  local label=$1 image=$2 name=$3
  local expected=$programs/$name.out
  if [ ! -f "$image" ]; then
    fail "$label: no image written"
    return
  fi
  if cmp -s <("$run32" "$image" </dev/null) "$expected"; then
    pass "$label: the program prints its expected output"
  else
    fail "$label: the program's output differs from $name.out"
  fi
}

# The host compiler's image of the same program: equal but for the 4-byte time stamp of the
# PE header (file offset 0x88).
check_same_image() {
  local label=$1 image=$2 name=$3
  (cd "$work/host" && "$host_compiler" "$work/progs/$name.bas" -o "$name.exe") || { fail "$label: host compile"; return; }
  local differing
  differing=$(cmp -l "$image" "$work/host/$name.exe" 2>&1 | awk '$1 < 137 || $1 > 140' | wc -l)
  if [ "$differing" -eq 0 ] && [ "$(stat -c %s "$image")" = "$(stat -c %s "$work/host/$name.exe")" ]; then
    pass "$label: the image equals the host compiler's"
  else
    fail "$label: the image differs from the host compiler's"
  fi
}

for name in hello arithmetic string_functions recursion; do
  cp "$programs/$name.bas" "$work/progs/"
done
cp "$programs/hello.bas" "$work/progs/grüße.bas"

# label | directory to run in | compiler arguments | image written | program
compile_case() {
  local label=$1 directory=$2 input=$3 output=$4 image=$5 name=$6
  if (cd "$directory" && "$run64" "$win_compiler" "$input" -o "$output" >"$work/compile.log" 2>&1); then
    check_output "$label" "$image" "$name"
  else
    fail "$label: compile failed: $(cat "$work/compile.log")"
  fi
}

compile_case "relative paths" "$work/progs" hello.bas hello.exe "$work/progs/hello.exe" hello
check_same_image "relative paths" "$work/progs/hello.exe" hello
compile_case "..\\ paths" "$work/progs/sub" '..\arithmetic.bas' '..\arithmetic.exe' "$work/progs/arithmetic.exe" arithmetic
check_same_image "..\\ paths" "$work/progs/arithmetic.exe" arithmetic
compile_case "drive-letter paths" "$work" "$(windows_path "$work/progs/string_functions.bas")" \
  "$(windows_path "$work/progs/string_functions.exe")" "$work/progs/string_functions.exe" string_functions
prefix=${ZIVA32_WINE64_PREFIX:-$HOME/.wine64-ziva32}
mkdir -p "$prefix/drive_c/ziva32-check"
compile_case "C:\\ output" "$work/progs" recursion.bas 'C:\ziva32-check\recursion.exe' \
  "$prefix/drive_c/ziva32-check/recursion.exe" recursion
rm -rf "$prefix/drive_c/ziva32-check"
compile_case "\\\\?\\ paths" "$work" "\\\\?\\$(windows_path "$work/progs/hello.bas")" 'progs\long.exe' \
  "$work/progs/long.exe" hello
compile_case "names that are not ASCII" "$work/progs" grüße.bas 'Zähler.exe' "$work/progs/Zähler.exe" hello

# The release zip works on its own, away from the source tree.
if zip_path=$("$root/scripts/release.sh" --only windows --windows-build "$tools" --dist "$work/dist"); then
  mkdir "$work/unpacked"
  (cd "$work/unpacked" && unzip -q "$zip_path") || fail "release zip: unzip"
  folder=$(basename "$zip_path" -win64.zip)
  cd "$work/unpacked"
  if "$run64" "$folder/ziva32c.exe" "$folder\\examples\\hello.bas" -o hello.exe >"$work/compile.log" 2>&1 &&
     [ "$("$run32" hello.exe </dev/null | tr -d '\r')" = "Hello, world!" ]; then
    pass "release zip: the unpacked compiler builds hello.bas, which prints Hello, world!"
  else
    fail "release zip: hello.bas from the unpacked folder: $(cat "$work/compile.log")"
  fi
  cd "$root"
else
  fail "release zip: release.sh failed"
fi

if [ $failures -ne 0 ]; then
  echo "windows-check: $failures check(s) failed" >&2
  exit 1
fi
echo "windows-check: all checks passed"
