#!/usr/bin/env bash
# Runs one test with data folders of its own, so that nothing of the machine changes its result:
# not an installed copy of the editor (its settei.txt and pset.txt under /usr/share or
# /usr/local/share, found through XDG_DATA_DIRS), nor the user's settings, recovery copies or
# running editor (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR). Each test gets fresh ones,
# even when the whole suite runs side by side, and they go when it ends.
# A script that starts a system service needing the system's data folders (a session bus, a
# window manager's themes) hands it KORVI_SYSTEM_DATA_DIRS.
set -u
top=$(mktemp -d "${TMPDIR:-/tmp}/korvi-test.XXXXXX") || exit 1
# Reachable by a test that switches to an unprivileged user; the runtime folder stays private.
chmod 755 "$top"
mkdir -p "$top/config" "$top/data" "$top/runtime" "$top/data-dirs"
chmod 700 "$top/runtime"
export KORVI_SYSTEM_DATA_DIRS=${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
export XDG_CONFIG_HOME=$top/config XDG_DATA_HOME=$top/data XDG_RUNTIME_DIR=$top/runtime XDG_DATA_DIRS=$top/data-dirs
"$@"
rc=$?
rm -rf "$top"
exit $rc
