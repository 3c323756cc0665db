#!/usr/bin/env bash
# Cross-checks the compiler's objects and images with the LLVM tools:
#  - every program of the suite (tests/programs and examples with an expected output) is
#    compiled to an object (-c) and to an image; llvm-readobj and llvm-objdump -d must accept
#    both without a complaint;
#  - the objects of a few programs are also linked by lld-link against the runtime object
#    (import libraries made by llvm-dlltool from the Win32 functions the objects use); both
#    images must print the expected output and end with the expected exit code under Wine.
# Exit status 0 when all agree, 1 otherwise, 77 (skipped) while the compiler still stops after
# analysis (exit 2 with the driver message of code 5).
#
# usage: cross-check.sh ziva32c ziva32rt.o lld-link llvm-readobj llvm-objdump
set -uo pipefail

if [ $# -ne 5 ]; then
  echo "usage: cross-check.sh ziva32c ziva32rt.o lld-link llvm-readobj llvm-objdump" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
compiler=$(realpath "$1")
runtime=$(realpath "$2")
lld_link=$3
readobj=$4
objdump=$5
dlltool=${LLVM_DLLTOOL:-$(dirname "$(command -v "$readobj")")/llvm-dlltool}
nm=${LLVM_NM:-$(dirname "$(command -v "$readobj")")/llvm-nm}
# The programs whose lld-linked image is run, besides being inspected.
linked_by_lld=(hello arithmetic string_functions recursion arrays input_numbers)

work=$(mktemp -d "${TMPDIR:-/tmp}/ziva32-cross.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/runtime"
ln -s "$runtime" "$work/src/runtime/ziva32rt.o"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# compile NAME SOURCE MODE-ARGS... : runs the compiler in the scratch directory; leaves 77 when it
# stops at the unbuilt stages.
compile() {
  local name=$1 source=$2
  shift 2
  cp "$source" "$work/$name.bas"
  # Files a program needs beside it (NAME.files/) and its extra compiler arguments (NAME.args).
  local base=${source%.bas} extra=()
  [ -d "$base.files" ] && cp -R "$base.files/." "$work/"
  [ -f "$base.args" ] && read -r -a extra <"$base.args"
  (cd "$work" && "$compiler" "${extra[@]}" "$name.bas" "$@") >"$work/compile.out" 2>&1
  local status=$?
  if [ $status -eq 2 ] && grep -q '(code 5)' "$work/compile.out"; then
    echo "skipped: the compiler does not build objects and images yet"
    cat "$work/compile.out"
    exit 77
  fi
  if [ $status -ne 0 ]; then
    fail "$name.bas did not compile ($*): exit $status"
    cat "$work/compile.out"
    return 1
  fi
}

# The LLVM tools must read the file and report no problem. Their complaints read "tool: error: ..."
# or "warning: ..."; symbol names such as ___ziva32_error or GetLastError are not complaints.
complaint='(^|: )(error|warning): '
inspect() {
  local file=$1 output
  if ! output=$("$readobj" --file-headers --sections --relocations --symbols "$work/$file" 2>&1) ||
    grep -qiE "$complaint" <<<"$output"; then
    fail "llvm-readobj rejects $file"
    grep -iE "$complaint" <<<"$output" | head -5
  fi
  if ! output=$("$objdump" -d "$work/$file" 2>&1) || grep -qiE "$complaint|<unknown>" <<<"$output"; then
    fail "llvm-objdump -d rejects $file"
    grep -iE "$complaint|<unknown>" <<<"$output" | head -5
  fi
}

# Import libraries for every Win32 function the objects and the runtime use through an import
# slot (stdcall names: __imp__Name@N), one per DLL of the linker's built-in import table.
make_import_libraries() {
  local table="$root/src/linker/known_imports.cpp" symbol name dll
  "$nm" --undefined-only "$runtime" "$work"/*.obj 2>/dev/null | awk '{print $NF}' |
    grep '^__imp__[A-Za-z0-9_]*@[0-9]*$' | sort -u >"$work/imports.txt"
  rm -f "$work"/*.def
  while read -r symbol; do
    name=${symbol#__imp__}
    dll=$(grep -o "\"${name%@*}\", \"[A-Za-z0-9_]*\.dll\"" "$table" | head -1 | sed 's/.*, "\(.*\)"/\1/')
    if [ -z "$dll" ]; then
      fail "no DLL known for $symbol"
      continue
    fi
    [ -f "$work/${dll%.dll}.def" ] || printf 'LIBRARY %s\nEXPORTS\n' "$dll" >"$work/${dll%.dll}.def"
    echo "  $name" >>"$work/${dll%.dll}.def"
  done <"$work/imports.txt"
  for def in "$work"/*.def; do
    [ -f "$def" ] || continue
    "$dlltool" -m i386 -k -d "$def" -l "${def%.def}.lib" || fail "llvm-dlltool could not read $(basename "$def")"
  done
}

# run IMAGE NAME DIRECTORY : runs the image with NAME.in as input and compares with NAME.out/.code.
run_and_compare() {
  local image=$1 name=$2 dir=$3 input=/dev/null expected_code=0 code
  [ -f "$dir/$name.in" ] && input=$dir/$name.in
  [ -f "$dir/$name.code" ] && expected_code=$(tr -d ' \r\n' <"$dir/$name.code")
  (cd "$work" && timeout --kill-after=5 120 "$root/scripts/wine-run.sh" "$image") <"$input" >"$work/$image.stdout" 2>/dev/null
  code=$?
  if ! cmp -s "$dir/$name.out" "$work/$image.stdout"; then
    fail "$image prints something else than $name.out"
    diff -u --label expected --label actual <(sed 's/\r/\\r/g' "$dir/$name.out") <(sed 's/\r/\\r/g' "$work/$image.stdout")
  fi
  [ "$code" = "$expected_code" ] || fail "$image exited with $code, expected $expected_code"
}

programs=()
for source in "$root"/tests/programs/*.bas; do
  [ -f "${source%.bas}.out" ] && programs+=("$source")
done
for source in "$root"/examples/*.bas; do
  [ -f "$root/tests/programs/examples/$(basename "${source%.bas}").out" ] && programs+=("$source")
done

for source in "${programs[@]}"; do
  name=$(basename "$source" .bas)
  # Examples may share a name with a suite program (hello): keep both products apart.
  [[ $source == "$root"/examples/* ]] && name="example_$name"
  compile "$name" "$source" -c -o "$name.obj" || continue
  compile "$name" "$source" -o "$name.exe" || continue
  inspect "$name.obj"
  inspect "$name.exe"
done

make_import_libraries
linked=0
for name in "${linked_by_lld[@]}"; do
  [ -f "$work/$name.obj" ] || continue
  libs=("$work"/*.lib)
  if ! "$lld_link" /nologo /entry:ZRMAIN /subsystem:console /safeseh:no /nodefaultlib \
    "/out:$work/$name.lld.exe" "$work/$name.obj" "$runtime" "${libs[@]}" >"$work/lld.out" 2>&1; then
    fail "lld-link could not link $name.obj"
    cat "$work/lld.out"
    continue
  fi
  linked=$((linked + 1))
  inspect "$name.lld.exe"
  run_and_compare "$name.exe" "$name" "$root/tests/programs"
  run_and_compare "$name.lld.exe" "$name" "$root/tests/programs"
done

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "ok: ${#programs[@]} programs inspected, $linked linked by lld-link agree with our own link"
