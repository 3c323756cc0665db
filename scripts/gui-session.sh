#!/usr/bin/env bash
# Runs a Windows program that opens windows, inside an X session of its own (run it under
# xvfb-run), and takes a screenshot when the program asks for one: the program creates the file
# screenshot.ready in its directory once its window is drawn and waits (a bounded wait) for
# screenshot.taken. The picture is screenshot.png in the same directory.
# Standard input, output and the exit code pass through.
#
# usage: gui-session.sh program.exe [arguments...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# The program learns from ZIVA32_SCREENSHOT that someone takes screenshots.
export ZIVA32_SCREENSHOT=1
"$here/wine-run.sh" "$@" &
program=$!
while kill -0 "$program" 2>/dev/null; do
  if [ -f screenshot.ready ] && [ ! -f screenshot.taken ]; then
    if ! import -window root screenshot.png 2>screenshot.err; then
      echo "gui-session: no screenshot (is ImageMagick installed? scripts/setup.sh installs it)" >&2
      cat screenshot.err >&2
    fi
    touch screenshot.taken
  fi
  sleep 0.2
done
wait "$program"
