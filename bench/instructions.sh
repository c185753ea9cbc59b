#!/usr/bin/env bash
# Counts the instructions (callgrind, `Collected`) that `pagelark-cli render
# --threads 1`, `pdftoppm` and `mutool draw` spend on the same pages of the
# real-world documents at 150 dpi to PPM, and prints ours / peer per document
# and their geometric means. Instruction counts do not depend on the load of
# the machine, unlike bench/render.sh's wall clock. Not a test; slow (the
# programs run under valgrind), so it runs under nice.
#   bench/instructions.sh [BUILD_DIR] [PAGES]      (PAGES default 1-5)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
PAGES=${2:-1-5}
CLI="$BUILD/tools/pagelark-cli"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$CLI" ] || { echo "build first: $CLI missing" >&2; exit 1; }
[ -d "$CORPUS/realworld" ] || { echo "no corpus at $CORPUS" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind needed" >&2; exit 1; }
first=${PAGES%-*}
last=${PAGES#*-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
docs=${DOCS:-"R-fullrefman freeculture pgfmanual cnbook-chinese lilypond-notation geotopo-lecture"}

# Instructions of one command (all its threads).
count() {
  nice -n 19 valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.%p" "$@" >/dev/null 2>"$tmp/log" || true
  local n
  n=$(grep -h '^summary:' "$tmp"/cg.* | awk '{s += $2} END {printf "%.0f\n", s}')
  rm -f "$tmp"/cg.* "$tmp"/o-* "$tmp"/p-* "$tmp"/m-*
  echo "$n"
}

printf '%-20s %14s %14s %14s %8s %8s\n' document ours pdftoppm mutool /poppler /mupdf
for d in $docs; do
  f=$(ls "$CORPUS"/realworld/"$d"*.pdf | head -1)
  o=$(count "$CLI" render "$f" -o "$tmp/o" --pages "$PAGES" --dpi 150 --format ppm --threads 1)
  p=$(count pdftoppm -r 150 -f "$first" -l "$last" "$f" "$tmp/p")
  m=$(count mutool draw -q -r 150 -o "$tmp/m-%d.ppm" "$f" "$PAGES")
  echo "$d $o $p $m" >> "$tmp/table"
  awk -v d="$d" -v o="$o" -v p="$p" -v m="$m" \
    'BEGIN {printf "%-20s %14.0f %14.0f %14.0f %8.2f %8.2f\n", d, o, p, m, o / p, o / m}'
done
awk '{lp += log($2 / $3); lm += log($2 / $4); n++}
     END {printf "geometric mean of ours/pdftoppm: %.2f   ours/mutool: %.2f\n", exp(lp / n), exp(lm / n)}' "$tmp/table"
