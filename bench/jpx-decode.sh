#!/usr/bin/env bash
# The JPEG 2000 decoder against opj_decompress on the corpus's largest JPX
# images (extracted with `pdfimages -jp2`): CPU time on one thread (ours
# --serial against the peer's default single thread) and wall-clock time with
# the task pool (against the peer with -threads ALL_CPUS). Both write a PNM.
# Prints milliseconds and ratios ours / peer (below 1: we are faster). Not a test.
#   bench/jpx-decode.sh [BUILD_DIR] [COUNT]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
COUNT=${2:-4}
BENCH="$BUILD/bench/bench_jpx_decode"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$BENCH" ] || { echo "build first: cmake --build $BUILD --target bench_jpx_decode" >&2; exit 1; }
for p in pdfimages opj_decompress; do
  command -v $p >/dev/null || { echo "$p missing (scripts/install-deps.sh)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

n=0
grep -l JPXDecode -r "$CORPUS" --include='*.pdf' | sort | while read -r f; do
  n=$((n + 1))
  pdfimages -jp2 "$f" "$tmp/img$n" 2>/dev/null || true
done
# The largest codestreams first.
ls -S "$tmp"/*.jp2 | head -n "$COUNT" > "$tmp/list"

# Best of three runs of a command: "wall_ms cpu_ms".
measure() {
  local best_wall=999999 best_cpu=999999
  for _ in 1 2 3; do
    /usr/bin/time -o "$tmp/time" -f "%e %U %S" "$@" >/dev/null 2>&1
    read -r wall user sys < "$tmp/time"
    local w c
    w=$(awk -v a="$wall" 'BEGIN { printf "%.0f", a * 1000 }')
    c=$(awk -v a="$user" -v b="$sys" 'BEGIN { printf "%.0f", (a + b) * 1000 }')
    [ "$w" -lt "$best_wall" ] && best_wall=$w
    [ "$c" -lt "$best_cpu" ] && best_cpu=$c
  done
  echo "$best_wall $best_cpu"
}

printf "%-34s %11s | %9s %9s %6s | %9s %9s %6s\n" image size "ours-1 cpu" "opj cpu" ratio "ours-pool" "opj-all" ratio
while read -r jp2; do
  size=$("$BENCH" "$jp2" --runs 1 | awk '{ print $1 "x" $3 "x" $5 }')
  read -r _ ours1 < <(measure "$BENCH" "$jp2" --serial --runs 1 --out "$tmp/ours.pnm")
  read -r _ peer1 < <(measure opj_decompress -i "$jp2" -o "$tmp/peer.pnm")
  read -r oursp _ < <(measure "$BENCH" "$jp2" --runs 1 --out "$tmp/ours.pnm")
  read -r peerp _ < <(measure opj_decompress -i "$jp2" -o "$tmp/peer.pnm" -threads ALL_CPUS)
  printf "%-34s %11s | %9s %9s %6.2f | %9s %9s %6.2f\n" "$(basename "$jp2")" "$size" "$ours1" "$peer1" \
    "$(awk -v a="$ours1" -v b="$peer1" 'BEGIN { print a / b }')" "$oursp" "$peerp" \
    "$(awk -v a="$oursp" -v b="$peerp" 'BEGIN { print a / b }')"
done < "$tmp/list"
