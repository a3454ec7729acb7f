#!/usr/bin/env bash
# Runs one test program in its own Xvfb on the xcb platform, with no desktop theme in the way.
set -u
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed (tools/deps.sh installs it)"; exit 77; }
export QT_QPA_PLATFORM=xcb
unset XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
