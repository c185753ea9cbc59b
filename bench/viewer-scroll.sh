#!/usr/bin/env bash
# The viewer's scripted run on the largest corpus document (offscreen): time to
# the first painted page, scrolling through 50 pages at 100 %, peak memory.
#   bench/viewer-scroll.sh [BUILD_DIR] [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
BENCH="$BUILD/bench/bench_viewer_scroll"
[ -x "$BENCH" ] || { echo "build first: $BENCH missing" >&2; exit 1; }
FILE=${2:-}
if [ -z "$FILE" ]; then
  # The document with the most pages in the manifest.
  FILE="$CORPUS/$(awk -F'\t' 'NR > 1 && $6 ~ /^[0-9]+$/ { print $6 "\t" $1 }' "$CORPUS/MANIFEST.tsv" | sort -n | tail -1 | cut -f2)"
fi
QT_QPA_PLATFORM=offscreen "$BENCH" "$FILE" 50
