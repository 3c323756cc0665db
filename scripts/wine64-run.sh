#!/usr/bin/env bash
# Runs a 64-bit Windows program (the Windows build of the compiler) under 64-bit Wine, in a prefix
# of its own so the 32-bit prefix of the compiled programs stays as it is. Standard input, output
# and the exit code pass through; a persistent Wine server keeps repeated runs fast.
#   ZIVA32_WINE64_PREFIX  the prefix (default ~/.wine64-ziva32)
set -uo pipefail
if [ $# -lt 1 ]; then
  echo "usage: wine64-run.sh program.exe [arguments...]" >&2
  exit 2
fi
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64
export WINEPREFIX=${ZIVA32_WINE64_PREFIX:-$HOME/.wine64-ziva32}
# Wine turns the UTF-8 command line into wide characters by the locale: names that are not ASCII
# need a UTF-8 one.
case "${LC_ALL:-${LANG:-}}" in
  *UTF-8* | *utf8*) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac
wine64=$(command -v wine64 || true)
[ -n "$wine64" ] || wine64=/usr/lib/wine/wine64
if [ ! -x "$wine64" ]; then
  echo "wine64-run.sh: 64-bit Wine is not installed" >&2
  exit 2
fi
server=$(dirname "$wine64")/wineserver64
[ -x "$server" ] || server=$(command -v wineserver || echo wineserver)
"$server" -p 300 >/dev/null 2>&1 || true
exec "$wine64" "$@"
