#!/usr/bin/env bash
# Times `pagelark-cli info` against `pdfinfo`, `qpdf --show-npages` and
# `mutool info` on the largest documents of the corpus and prints the ratios
# (ours / peer: below 1 means we are faster). Needs hyperfine; not a test.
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
  done > "$tmp/all" || true
head -n "$COUNT" "$tmp/all" > "$tmp/files"

# Wall-clock means, and the ratio of CPU time (user + system) to pdfinfo's,
# which a loaded machine disturbs less.
printf '%-45s %9s %9s %9s %9s %8s %8s %8s %8s\n' file ours_ms pdfinfo qpdf mutool us/pdfi us/qpdf us/mutool cpu/pdfi
while read -r f; do
  hyperfine -N --warmup 2 --runs 10 --export-json "$tmp/r.json" \
    "$CLI info $f" "pdfinfo $f" "qpdf --show-npages $f" "mutool info $f" >/dev/null 2>&1
  python3 - "$tmp/r.json" "$f" <<'PY'
import json, sys, os
r = json.load(open(sys.argv[1]))["results"]
ours, pdfinfo, qpdf, mutool = (x["mean"] * 1000 for x in r)
cpu = [x["user"] + x["system"] for x in r]
print(f"{os.path.basename(sys.argv[2])[:45]:45s} {ours:9.2f} {pdfinfo:9.2f} {qpdf:9.2f} {mutool:9.2f} "
      f"{ours/pdfinfo:8.2f} {ours/qpdf:8.2f} {ours/mutool:8.2f} {cpu[0]/cpu[1]:8.2f}")
PY
done < "$tmp/files"
