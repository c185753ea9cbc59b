#!/usr/bin/env bash
# Decoding every stream of the largest corpus documents: the engine
# (bench_decode_streams: open, then decrypt and run every byte filter of each
# stream) against `qpdf --check` (which opens the file and decodes every
# stream it can). Prints both times and the ratio ours / qpdf (below 1 means
# we are faster). Not a test.
#   bench/decode-streams.sh [BUILD_DIR] [COUNT]
# BUILD_DIR must be configured with -DPAGELARK_BENCH=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
COUNT=${2:-5}
BENCH="$BUILD/bench/bench_decode_streams"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$BENCH" ] || { echo "build first: ninja -C $BUILD bench_decode_streams" >&2; exit 1; }
[ -d "$CORPUS" ] || { echo "no corpus at $CORPUS" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine missing (scripts/install-deps.sh)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The largest unencrypted, undamaged PDFs that qpdf checks cleanly.
find "$CORPUS" -name '*.pdf' -not -path '*/encryption/*' -not -path '*/malformed/*' -not -path '*/broken/*' \
  -printf '%s %p\n' | sort -rn | awk '{print $2}' | while read -r f; do
    qpdf --check "$f" >/dev/null 2>&1 && echo "$f"
  done | head -n "$COUNT" > "$tmp/files" || true

printf '%-48s %10s %10s %8s\n' file ours_ms qpdf_ms ours/qpdf
while read -r f; do
  "$BENCH" "$f" --benchmark_min_time=1 --benchmark_format=json > "$tmp/ours.json" 2>/dev/null
  hyperfine -N --warmup 1 --runs 5 --export-json "$tmp/qpdf.json" "qpdf --check $f" >/dev/null 2>&1
  python3 - "$tmp/ours.json" "$tmp/qpdf.json" "$f" <<'PY'
import json, sys, os
ours = json.load(open(sys.argv[1]))["benchmarks"][0]["real_time"]  # milliseconds
qpdf = json.load(open(sys.argv[2]))["results"][0]["mean"] * 1000
print(f"{os.path.basename(sys.argv[3])[:48]:48s} {ours:10.1f} {qpdf:10.1f} {ours/qpdf:8.2f}")
PY
done < "$tmp/files"
