#!/usr/bin/env bash
# Checks DLLs built by the compiler with independent tools:
#  - tests/dll/basdll.bas is compiled with --dll; llvm-readobj --coff-exports must list exactly
#    its EXPORTed procedures (ALIAS names where given), and the map must list them too;
#  - tests/dll/noentry.bas, a DLL without an entry procedure, exports its procedures too;
#  - tests/dll/callbas.bas calls both through DECLARE ... LIB and must print callbas.out under Wine;
#  - tests/dll/callc.c, built by clang and linked by lld-link against an import library that
#    llvm-dlltool makes from a .def, calls it too, then loads and unloads a copy 1000 times, and
#    must print callc.out;
#  - a C object that marks exports (__declspec(dllexport), a .drectve directive) and a .def
#    EXPORTS section are linked into DLLs by ziva32-link --dll, whose exports llvm-readobj lists
#    and which tests/dll/callcdll.bas calls;
#  - --dll of a program without EXPORT fails with its diagnostic.
# Exit status 0 when all hold, 1 otherwise.
#
# usage: dll-check.sh ziva32c ziva32-link ziva32rt.o clang lld-link llvm-readobj
set -uo pipefail

if [ $# -ne 6 ]; then
  echo "usage: dll-check.sh ziva32c ziva32-link ziva32rt.o clang lld-link llvm-readobj" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
compiler=$(realpath "$1")
linker=$(realpath "$2")
runtime=$(realpath "$3")
clang=$4
lld_link=$5
readobj=$6
dlltool=${LLVM_DLLTOOL:-$(dirname "$(command -v "$readobj")")/llvm-dlltool}
source_dir=$root/tests/dll

work=$(mktemp -d "${TMPDIR:-/tmp}/ziva32-dll.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/runtime"
ln -s "$runtime" "$work/src/runtime/ziva32rt.o"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The export names llvm-readobj lists, one a line, in byte order (unused ordinals have no name).
export_names() {
  "$readobj" --coff-exports "$1" 2>&1 | sed -n 's/^ *Name: \(..*\)$/\1/p' | LC_ALL=C sort
}

expect_exports() {
  local image=$1 expected=$2 actual
  actual=$(export_names "$work/$image" | tr '\n' ' ')
  [ "$actual" = "$expected" ] || fail "$image exports '$actual', expected '$expected'"
}

# run IMAGE EXPECTED : runs the image under Wine and compares its output with the expected file.
run_and_compare() {
  local image=$1 expected=$2
  (cd "$work" && timeout --kill-after=5 300 "$root/scripts/wine-run.sh" "$image") </dev/null \
    >"$work/$image.stdout" 2>/dev/null
  local code=$?
  if ! cmp -s "$expected" "$work/$image.stdout"; then
    fail "$image prints something else than $(basename "$expected")"
    diff -u --label expected --label actual <(sed 's/\r/\\r/g' "$expected") <(sed 's/\r/\\r/g' "$work/$image.stdout")
  fi
  [ "$code" = 0 ] || fail "$image exited with $code"
}

cp "$source_dir"/*.bas "$source_dir"/*.c "$work/"
cd "$work" || exit 1

# The BASIC DLL: exports sorted by name, the ALIAS instead of the procedure's name.
if ! "$compiler" --dll basdll.bas -o basdll.dll --map basdll.map >compile.out 2>&1; then
  fail "basdll.bas did not compile"
  cat compile.out
else
  expect_exports basdll.dll "AddStd Greet LoadCount MulC Twice "
  "$readobj" --file-headers basdll.dll | grep -q 'ImageBase: 0x10000000' || fail "basdll.dll is not based at 0x10000000"
  "$readobj" --file-headers basdll.dll | grep -q 'IMAGE_FILE_DLL' || fail "basdll.dll is not marked as a DLL"
  grep -q '^Exports$' basdll.map && grep -q ' Greet$' basdll.map || fail "the map does not list the exports"
  cp basdll.dll basdyn.dll
fi

# A DLL without an entry procedure still sets up its module-level state when it is loaded.
if ! "$compiler" --dll noentry.bas -o noentry.dll >compile.out 2>&1; then
  fail "noentry.bas did not compile"
  cat compile.out
else
  expect_exports noentry.dll "FirstData Retitle SumSquares "
fi

# A BASIC program calls them through DECLARE ... LIB.
if ! "$compiler" callbas.bas -o callbas.exe >compile.out 2>&1; then
  fail "callbas.bas did not compile"
  cat compile.out
else
  run_and_compare callbas.exe "$source_dir/callbas.out"
fi

# A C program calls it through an import library made from a .def (stdcall names decorated;
# -k imports them by their plain names, as the DLL exports them).
printf 'LIBRARY basdll.dll\nEXPORTS\n  AddStd@8\n  MulC\n  Twice@4\n  Greet@4\n  LoadCount@0\n' >basdll.def
printf 'LIBRARY kernel32.dll\nEXPORTS\n  GetStdHandle@4\n  WriteFile@20\n  LoadLibraryA@4\n  FreeLibrary@4\n  GetProcAddress@8\n  ExitProcess@4\n' >kernel32.def
if ! "$dlltool" -m i386 -k -d basdll.def -l basdll.lib || ! "$dlltool" -m i386 -k -d kernel32.def -l kernel32.lib; then
  fail "llvm-dlltool could not make the import libraries"
elif ! "$clang" -x c --target=i686-w64-windows-gnu -O1 -ffreestanding -fno-builtin -c callc.c -o callc.o 2>clang.out; then
  fail "clang could not compile callc.c"
  cat clang.out
elif ! "$lld_link" /nologo /entry:start /subsystem:console /nodefaultlib /out:callc.exe callc.o basdll.lib \
  kernel32.lib >lld.out 2>&1; then
  fail "lld-link could not link callc.exe"
  cat lld.out
else
  run_and_compare callc.exe "$source_dir/callc.out"
fi

# ziva32-link --dll: exports marked in a C object (a .drectve directive) and listed in a .def
# whose library is the DLL being built, which may rename them.
printf '__declspec(dllexport) int add(int a, int b) { return a + b; }\nint __stdcall twice(int a) { return 2 * a; }\nint plain(void) { return 1; }\n' >cexports.c
printf 'LIBRARY cdll.dll\nEXPORTS\n  Doubled=twice @5\n' >cdll.def
if ! "$clang" -x c --target=i686-w64-windows-gnu -O1 -ffreestanding -c cexports.c -o cexports.o 2>clang.out; then
  fail "clang could not compile cexports.c"
  cat clang.out
elif ! "$linker" --dll -o cdll.dll cexports.o cdll.def >link.out 2>&1; then
  fail "ziva32-link --dll could not link cdll.dll"
  cat link.out
else
  expect_exports cdll.dll "Doubled add "
  "$readobj" --coff-exports cdll.dll | grep -B1 -A2 'Name: Doubled' | grep -q 'Ordinal: 5' ||
    fail "cdll.dll does not export Doubled at ordinal 5"
  # A BASIC program calls the C DLL.
  if ! "$compiler" callcdll.bas -o callcdll.exe >compile.out 2>&1; then
    fail "callcdll.bas did not compile"
    cat compile.out
  else
    run_and_compare callcdll.exe "$source_dir/callcdll.out"
  fi
fi

# --dll of a program that exports nothing is refused with its reason.
printf 'FUNCTION ZRMAIN() AS LONG\n  PRINT 1\nEND FUNCTION\n' >noexport.bas
"$compiler" --dll noexport.bas -o noexport.dll >compile.out 2>&1
status=$?
if [ $status -eq 0 ] || ! grep -q 'exports nothing' compile.out || [ -e noexport.dll ]; then
  fail "--dll of a program without EXPORT was not refused (exit $status)"
  cat compile.out
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "ok: BASIC DLL exports, BASIC and C callers, 1000 loads, ziva32-link --dll exports"
