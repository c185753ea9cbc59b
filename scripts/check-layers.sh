#!/usr/bin/env bash
# Checks that the engine's areas depend on each other in one direction only:
# a file of engine/<area>/ may include headers of its own area and of the areas
# listed before it in engine/layers.txt, never of a later one (nor Qt, which is
# platform/'s business). Above it app/viewer may not include print/ or
# app/window/, nor print/ anything of app/. Prints each offending include and
# fails if there is any.
#   scripts/check-layers.sh [source-dir]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
mapfile -t areas < <(grep -E '^[a-z]+$' "$root/engine/layers.txt")
declare -A rank
for i in "${!areas[@]}"; do rank[${areas[$i]}]=$i; done

status=0
for dir in "$root"/engine/*/; do
  area=$(basename "$dir")
  if [ -z "${rank[$area]+x}" ]; then
    echo "engine/$area/: area missing from engine/layers.txt"
    status=1
    continue
  fi
  while IFS=: read -r file line text; do
    if [[ $text =~ \#include[[:space:]]*\<Q ]]; then
      echo "${file#"$root"/}:$line: the engine includes Qt: $text"
      status=1
      continue
    fi
    [[ $text =~ \#include[[:space:]]*\"engine/([a-z]+)/ ]] || continue
    target=${BASH_REMATCH[1]}
    if [ -z "${rank[$target]+x}" ] || [ "${rank[$target]}" -gt "${rank[$area]}" ]; then
      echo "${file#"$root"/}:$line: $area includes the higher area $target: $text"
      status=1
    fi
  done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include' "$dir"*.h "$dir"*.cpp 2>/dev/null || true)
done
# Above the engine: the viewer control and printing side by side, neither
# including the other, and the main window over both (it installs the
# viewer's print hook).
while IFS=: read -r file line text; do
  echo "${file#"$root"/}:$line: the viewer includes printing or the window: $text"
  status=1
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(print|app/window)/' "$root"/app/viewer/*.h "$root"/app/viewer/*.cpp 2>/dev/null || true)
while IFS=: read -r file line text; do
  echo "${file#"$root"/}:$line: printing includes the application: $text"
  status=1
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/' "$root"/print/*.h "$root"/print/*.cpp 2>/dev/null || true)
[ $status -eq 0 ] && echo "engine areas: ${areas[*]} (no upward include)"
exit $status
