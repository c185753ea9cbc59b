#!/usr/bin/env bash
# Times `pagelark-cli save IN OUT` against `qpdf IN OUT` on the largest corpus
# documents and prints the ratio (ours / qpdf: the goal is 2 or less) and the
# peak memory of both (maximum resident set, from /usr/bin/time).
#   bench/save-vs-qpdf.sh [BUILD_DIR] [COUNT]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
COUNT=${2:-5}
CLI="$BUILD/tools/pagelark-cli"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$CLI" ] || { echo "build first: $CLI missing" >&2; exit 1; }
command -v qpdf >/dev/null || { echo "qpdf missing (scripts/install-deps.sh)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time missing" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Seconds and kilobytes of the best of three runs.
measure() {
  local best_s="" best_kb=""
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$tmp/t" "$@" >/dev/null 2>&1 || return 1
    read -r s kb < "$tmp/t"
    if [ -z "$best_s" ] || awk "BEGIN{exit !($s < $best_s)}"; then best_s=$s; best_kb=$kb; fi
  done
  echo "$best_s $best_kb"
}

printf '%-42s %8s %8s %8s %7s %9s %9s\n' file MB ours_s qpdf_s ratio ours_MB qpdf_MB
find "$CORPUS" -name '*.pdf' -printf '%s %p\n' | sort -rn | head -n "$COUNT" | while read -r size f; do
  ours=$(measure "$CLI" save "$f" "$tmp/ours.pdf") || { echo "$(basename "$f"): pagelark-cli save failed"; continue; }
  peer=$(measure qpdf "$f" "$tmp/qpdf.pdf") || peer=$(measure qpdf "$f" "$tmp/qpdf.pdf" --warning-exit-0) || continue
  read -r os okb <<< "$ours"
  read -r ps pkb <<< "$peer"
  awk -v n="$(basename "$f")" -v mb="$size" -v os="$os" -v ps="$ps" -v ok="$okb" -v pk="$pkb" \
    'BEGIN { printf "%-42.42s %8.1f %8.2f %8.2f %7.2f %9.1f %9.1f\n", n, mb/1048576, os, ps, (ps > 0 ? os/ps : 0), ok/1024, pk/1024 }'
done
