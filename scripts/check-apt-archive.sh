#!/usr/bin/env bash
# Checks how scripts/setup-i386-emulation.sh finds the package archive in apt source files, on
# sample configurations in both formats.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=setup-i386-emulation.sh
. "$here/setup-i386-emulation.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() {
  local name=$1 wanted=$2
  shift 2
  local got
  got=$(apt_archive_of_release "$@")
  if [ "$got" != "$wanted" ]; then
    echo "FAIL $name: got '$got', wanted '$wanted'" >&2
    failures=$((failures + 1))
  fi
}

cat >"$work/main.sources" <<'SRC'
# the security archive comes first and must not be taken
Types: deb
URIs: file:/srv/security/debian-security
Suites: stable-security
Components: main

Types: deb-src deb
# a comment inside a stanza
URIs: file:/srv/archive/debian file:/srv/second/debian
suites: stable  stable-updates
Components: main
Signed-By: /usr/share/keyrings/example.gpg
SRC
expect "deb822, second stanza" "file:/srv/archive/debian /usr/share/keyrings/example.gpg" stable "$work/main.sources"

cat >"$work/off.sources" <<'SRC'
Types: deb
URIs: file:/srv/off/debian
Suites: stable
Enabled: no
SRC
cat >"$work/last.sources" <<'SRC'
Types: deb
URIs: file:/srv/last/debian
Suites: stable
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 -----END PGP PUBLIC KEY BLOCK-----
SRC
expect "disabled stanza skipped; stanza at the end of its file" "file:/srv/last/debian -" stable \
  "$work/off.sources" "$work/last.sources"

cat >"$work/sources.list" <<'SRC'
# deb file:/srv/commented/debian stable main
deb-src file:/srv/src/debian stable main
deb file:/srv/updates/debian stable-updates main
deb [ arch=amd64 signed-by=/etc/keys/one.gpg ] file:/srv/one/debian stable main contrib
deb file:/srv/two/debian stable main
SRC
expect "one-line entries with options" "file:/srv/one/debian /etc/keys/one.gpg" stable "$work/sources.list"
sed -n 5p "$work/sources.list" >"$work/two.list"
expect "one-line entry without options, after a deb822 file" "file:/srv/two/debian -" stable \
  "$work/off.sources" "$work/two.list"

cp "$work/main.sources" "$work/main.sources.disabled"
expect "other file names ignored; no entry for the release" "" stable "$work/main.sources.disabled" \
  "$work/absent.list"
expect "suite must match whole" "" stab "$work/main.sources" "$work/sources.list"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "apt archive extraction: all cases pass"
