#!/usr/bin/env bash
# Counts the instructions `pagelark-cli info` and `pdfinfo` run on the largest
# documents of the corpus (callgrind: repeatable on a loaded machine, where
# wall times are not) and prints the ratio ours / pdfinfo (the goal: at most
# 1.2). Needs valgrind; not a test.
#   bench/info-instructions.sh [BUILD_DIR] [COUNT] [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
COUNT=${2:-6}
shift $(( $# > 2 ? 2 : $# ))
CLI="$BUILD/tools/pagelark-cli"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$CLI" ] || { echo "build first: $CLI missing" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind missing" >&2; exit 1; }
command -v pdfinfo >/dev/null || { echo "pdfinfo missing" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ $# -gt 0 ]; then
  printf '%s\n' "$@" > "$tmp/files"
else
  # The two documents the goal was measured on, then the largest sound ones.
  {
    for f in realworld/R-fullrefman_2415p.pdf realworld/pgfmanual_1321p.pdf; do
      [ -f "$CORPUS/$f" ] && echo "$CORPUS/$f"
    done
    find "$CORPUS" -name '*.pdf' -not -path '*/encryption/*' -not -path '*/malformed/*' -printf '%s %p\n' |
      sort -rn | awk '{print $2}' | grep -v -e R-fullrefman_2415p -e pgfmanual_1321p | head -n "$COUNT"
  } > "$tmp/files"
fi

# Instructions of one command, counted from its start to its exit.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" >/dev/null 2>"$tmp/cg.err" || true
  sed -n 's/^==[0-9]*== Collected : //p' "$tmp/cg.err"
}

printf '%-42s %8s %14s %14s %7s\n' file pages ours_Ir pdfinfo_Ir ratio
while read -r f; do
  pages=$(pdfinfo "$f" 2>/dev/null | sed -n 's/^Pages: *//p')
  ours=$(instructions "$CLI" info "$f")
  peer=$(instructions pdfinfo "$f")
  awk -v f="$(basename "$f")" -v p="${pages:-?}" -v o="$ours" -v q="$peer" \
    'BEGIN { printf "%-42s %8s %14d %14d %7.2f\n", substr(f, 1, 42), p, o, q, (q > 0 ? o / q : 0) }'
done < "$tmp/files"
