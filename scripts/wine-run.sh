#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine: standard input, output and the exit code pass through.
# A persistent Wine server is kept running for a few minutes, so repeated runs start fast.
set -uo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
if [ $# -lt 1 ]; then
  echo "usage: wine-run.sh program.exe [arguments...]" >&2
  exit 2
fi
wineserver -p 300 >/dev/null 2>&1 || true
exec wine "$@"
