#!/usr/bin/env bash
# Renders up to PAGES pages spread through each document of the text-heavy
# corpus folders (fonts, text, realworld, forms by default) at 150 dpi with
# pagelark-cli, pdftoppm and mutool draw, compares them by the corpus fidelity
# metric (scripts/page_diff.cpp) and prints one line per page, worst first:
#   best_share  share_vs_pdftoppm mean_vs_pdftoppm  share_vs_mutool mean_vs_mutool  document page
# The renderings stay in OUT (default /tmp/text-sweep) for viewing. Not a test.
#   scripts/text-sweep.sh [BUILD_DIR] [OUT] [PAGES] [FOLDER...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
OUT=${2:-/tmp/text-sweep}
PAGES=${3:-8}
shift $(( $# < 3 ? $# : 3 ))
FOLDERS=${*:-fonts text realworld forms}
CLI="$BUILD/tools/pagelark-cli"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
DPI=${DPI:-150}
[ -x "$CLI" ] || { echo "build first: $CLI missing" >&2; exit 1; }
mkdir -p "$OUT"
DIFF="$OUT/page_diff"
[ "$DIFF" -nt scripts/page_diff.cpp ] || g++ -O2 -std=c++20 -o "$DIFF" scripts/page_diff.cpp

# Up to PAGES page numbers spread evenly over 2..N (page 1 alone for one page).
spread() {
  local n=$1 k=$PAGES
  if [ "$n" -le 1 ]; then echo 1; return; fi
  local span=$((n - 1))
  [ "$k" -gt "$span" ] && k=$span
  for i in $(seq 0 $((k - 1))); do echo $((2 + i * (span - 1) / (k > 1 ? k - 1 : 1))); done | sort -nu
}

results="$OUT/results.tsv"
: > "$results"
for folder in $FOLDERS; do
  for f in "$CORPUS/$folder"/*.pdf; do
    [ -f "$f" ] || continue
    name=$(basename "$f" .pdf)
    n=$(pdfinfo "$f" 2>/dev/null | awk '/^Pages:/ {print $2}')
    [ -n "$n" ] || continue
    pages=$(spread "$n")
    list=$(echo $pages | tr ' ' ',')
    d="$OUT/$folder/$name"
    mkdir -p "$d"
    timeout 300 "$CLI" render "$f" -o "$d/ours" --pages "$list" --dpi "$DPI" --format ppm --threads 1 \
      >/dev/null 2>&1 || true
    timeout 300 prlimit --as=1500000000 -- mutool draw -q -r "$DPI" -o "$d/mu-%d.ppm" "$f" "$list" \
      >/dev/null 2>&1 || true
    for p in $pages; do
      timeout 120 prlimit --as=1500000000 -- pdftoppm -r "$DPI" -f "$p" -l "$p" -singlefile "$f" "$d/pop-$p" \
        >/dev/null 2>&1 || true
      ours=$(ls "$d"/ours-*"$p".ppm 2>/dev/null | grep -E -- "-0*$p\.ppm$" | head -1 || true)
      [ -n "$ours" ] && [ "$ours" != "$d/ours-$p.ppm" ] && mv -f "$ours" "$d/ours-$p.ppm"
      echo "$("$DIFF" "$d/ours-$p.ppm" "$d/pop-$p.ppm" "$d/mu-$p.ppm") $folder/$name $p" >> "$results"
    done
  done
done
# best share: the smaller of the two peers (a missing peer counts as no oracle)
awk '{ a=$1; b=$3; if (a<0) a=b; if (b<0) b=a; best=(a<b?a:b); printf "%6.2f  %6.2f %6.2f  %6.2f %6.2f  %s %s\n", best, $1, $2, $3, $4, $5, $6 }' \
  "$results" | sort -rn
