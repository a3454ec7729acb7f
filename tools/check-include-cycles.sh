#!/usr/bin/env bash
# Fails when the folders below include each other in a circle. Reads the `#include "folder/..."`
# lines of every source file and checks the folder-level graph; each edge found is listed with
# the files that make it, so a circle can be traced back to its lines.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
folders=(document frame recent search recovery options statusbar encoding writing desktop fileaccess state instance commandline app)

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
for from in "${folders[@]}"; do
  [ -d "$root/$from" ] || continue
  # Every quoted include as "file:folder", the folder as written at the start of its path.
  grep -rHo --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]*/' "$root/$from" |
    sed 's|^\([^:]*\):.*"\([^/"]*\)/$|\1 \2|' | sort -u |
    while read -r file to; do
      for known in "${folders[@]}"; do
        if [ "$to" = "$known" ] && [ "$to" != "$from" ]; then
          printf '%s %s %s\n' "$from" "$to" "${file#"$root"/}"
        fi
      done
    done
done > "$edges"

if ! loop=$(cut -d" " -f1,2 "$edges" | sort -u | tsort 2>&1 >/dev/null) || [ -n "$loop" ]; then
  echo "The folders include each other in a circle:" >&2
  echo "$loop" >&2
  echo "Includes between folders (from, to, file):" >&2
  sort "$edges" >&2
  exit 1
fi
# The encodings are the ground floor: they include nothing of ours outside their own folder.
if grep -q '^encoding [^ ]* ' "$edges"; then
  echo "encoding/ must include nothing of ours outside encoding/:" >&2
  grep '^encoding ' "$edges" >&2
  exit 1
fi
echo "No circle among: ${folders[*]}"
cut -d' ' -f1,2 "$edges" | sort | uniq -c | sed 's/^ */  /'
