#!/usr/bin/env bash
# Printing 20 pages of a corpus document into a PDF file through the report
# link (Qt's printer in PDF format), against `pdftocairo -pdf` on the same
# pages; medians of RUNS runs, and the ratio.
#   bench/print-vs-pdftocairo.sh [BUILD_DIR] [FILE] [FIRST] [LAST]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
FILE=${2:-$CORPUS/realworld/freeculture_352p.pdf}
FIRST=${3:-1}
LAST=${4:-20}
RUNS=${RUNS:-3}
BENCH="$BUILD/bench/bench_print_pdf"
[ -x "$BENCH" ] || { echo "build first: $BENCH missing" >&2; exit 1; }
[ -f "$FILE" ] || { echo "no such file: $FILE" >&2; exit 1; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ms() { local s e; s=$(date +%s%N); "$@" > /dev/null; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }

ours=$(for _ in $(seq "$RUNS"); do QT_QPA_PLATFORM=offscreen ms "$BENCH" "$FILE" "$OUT/ours.pdf" "$FIRST" "$LAST"; done | median)
peer=$(for _ in $(seq "$RUNS"); do ms pdftocairo -pdf -f "$FIRST" -l "$LAST" "$FILE" "$OUT/peer.pdf"; done | median)
QT_QPA_PLATFORM=offscreen "$BENCH" "$FILE" "$OUT/ours.pdf" "$FIRST" "$LAST"
echo "file: $FILE pages $FIRST-$LAST"
echo "pagelark print: ${ours} ms ($(stat -c %s "$OUT/ours.pdf") bytes)"
echo "pdftocairo -pdf: ${peer} ms ($(stat -c %s "$OUT/peer.pdf") bytes)"
awk -v a="$ours" -v b="$peer" 'BEGIN { printf "ratio: %.2f\n", (b > 0 ? a / b : 0) }'
