#!/usr/bin/env bash
# Times `pagelark-cli info` against `qpdf --show-npages` and `mutool info` on
# the largest documents of the corpus and prints the ratios (peer / ours:
# above 1 means we are faster). Needs hyperfine; not a test.
#   bench/info-vs-peers.sh [BUILD_DIR] [COUNT]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
COUNT=${2:-5}
CLI="$BUILD/tools/pagelark-cli"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$CLI" ] || { echo "build first: $CLI missing" >&2; exit 1; }
[ -d "$CORPUS" ] || { echo "no corpus at $CORPUS" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine missing (scripts/install-deps.sh)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The largest unencrypted PDFs that every tool reads.
find "$CORPUS" -name '*.pdf' -not -path '*/encryption/*' -not -path '*/malformed/*' -printf '%s %p\n' |
  sort -rn | awk '{print $2}' | while read -r f; do
    qpdf --show-npages "$f" >/dev/null 2>&1 && mutool info "$f" >/dev/null 2>&1 && echo "$f"
  done | head -n "$COUNT" > "$tmp/files"

printf '%-60s %10s %10s %10s %8s %8s\n' file ours_ms qpdf_ms mutool_ms qpdf/us mutool/us
while read -r f; do
  hyperfine -N --warmup 2 --runs 10 --export-json "$tmp/r.json" \
    "$CLI info $f" "qpdf --show-npages $f" "mutool info $f" >/dev/null 2>&1
  python3 - "$tmp/r.json" "$f" <<'PY'
import json, sys, os
r = json.load(open(sys.argv[1]))["results"]
ours, qpdf, mutool = (x["mean"] * 1000 for x in r)
print(f"{os.path.basename(sys.argv[2])[:60]:60s} {ours:10.2f} {qpdf:10.2f} {mutool:10.2f} {qpdf/ours:8.2f} {mutool/ours:8.2f}")
PY
done < "$tmp/files"
