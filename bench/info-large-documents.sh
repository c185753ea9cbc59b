#!/usr/bin/env bash
# Times `pagelark-cli info` (which reads the whole page tree) against
# `pdfinfo` and `mutool info` on the corpus documents of 1000 pages or more,
# and prints the ratios (peer / ours: above 1 means we are faster).
#   bench/info-large-documents.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
CLI="$BUILD/tools/pagelark-cli"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$CLI" ] || { echo "build first: $CLI missing" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine missing (scripts/install-deps.sh)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

awk -F'\t' 'NR > 1 && $6 + 0 >= 1000 { print $1 }' "$CORPUS/MANIFEST.tsv" > "$tmp/files"
[ -s "$tmp/files" ] || { echo "no document of 1000+ pages in $CORPUS" >&2; exit 1; }
printf '%-40s %6s %10s %10s %10s %8s %8s\n' file pages ours_ms pdfinfo_ms mutool_ms pdfinfo/us mutool/us
while read -r rel; do
  f="$CORPUS/$rel"
  pages=$("$CLI" info "$f" | sed -n 's/^Pages: //p')
  hyperfine -N --warmup 2 --runs 10 --export-json "$tmp/r.json" \
    "$CLI info $f" "pdfinfo $f" "mutool info $f" >/dev/null 2>&1
  python3 - "$tmp/r.json" "$rel" "$pages" <<'PY'
import json, sys, os
r = json.load(open(sys.argv[1]))["results"]
ours, pdfinfo, mutool = (x["mean"] * 1000 for x in r)
print(f"{os.path.basename(sys.argv[2])[:40]:40s} {sys.argv[3]:>6s} {ours:10.2f} {pdfinfo:10.2f} {mutool:10.2f} {pdfinfo/ours:8.2f} {mutool/ours:8.2f}")
PY
done < "$tmp/files"
