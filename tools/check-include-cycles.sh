#!/usr/bin/env bash
# Fails when the folders below include each other in a circle. Reads the `#include "folder/..."`
# lines of every source file and checks the folder-level graph; each edge found is listed with
# the files that make it, so a circle can be traced back to its lines.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
folders=(document frame recent search recovery)

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
for from in "${folders[@]}"; do
  [ -d "$root/$from" ] || continue
  while IFS= read -r file; do
    # The folder named by each quoted include, as written at the start of its path.
    sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)/.*|\1|p' "$file" | sort -u |
      while IFS= read -r to; do
        for known in "${folders[@]}"; do
          if [ "$to" = "$known" ] && [ "$to" != "$from" ]; then
            printf '%s %s %s\n' "$from" "$to" "${file#"$root"/}"
          fi
        done
      done
  done < <(find "$root/$from" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
done > "$edges"

if ! loop=$(cut -d" " -f1,2 "$edges" | sort -u | tsort 2>&1 >/dev/null) || [ -n "$loop" ]; then
  echo "The folders include each other in a circle:" >&2
  echo "$loop" >&2
  echo "Includes between folders (from, to, file):" >&2
  sort "$edges" >&2
  exit 1
fi
echo "No circle among: ${folders[*]}"
cut -d' ' -f1,2 "$edges" | sort | uniq -c | sed 's/^ */  /'
