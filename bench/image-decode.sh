#!/usr/bin/env bash
# Decoding the corpus's largest DCT image and largest Flate image: the engine
# (bench_image_decode: full size, reduced to TARGET pixels wide, and full size
# followed by scaling) against djpeg (full and 1/8 DCT scale, on the same
# JPEG bytes) and `pdfimages -png` of that page. Prints milliseconds and the
# ratios ours / peer (below 1 means we are faster). Not a test.
#   bench/image-decode.sh [BUILD_DIR] [TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
TARGET=${2:-300}
BENCH="$BUILD/bench/bench_image_decode"
CLI="$BUILD/tools/cli/pagelark-cli"
[ -x "$CLI" ] || CLI=$(find "$BUILD" -name pagelark-cli -type f -perm -u+x | head -1)
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$BENCH" ] || { echo "build first: ninja -C $BUILD bench_image_decode pagelark-cli" >&2; exit 1; }
for p in hyperfine djpeg pdfimages qpdf; do
  command -v $p >/dev/null || { echo "$p missing (scripts/install-deps.sh)" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The largest JPEG and the largest Flate image (by pixels) of the unencrypted corpus.
find "$CORPUS" -name '*.pdf' -not -path '*/encryption/*' -not -path '*/malformed/*' | sort | while read -r f; do
  pdfimages -list "$f" 2>/dev/null | awk -v f="$f" 'NR > 2 && $3 == "image" && $11 > 0 { print $4 * $5, $1, $9, $11, f }'
done | sort -rn > "$tmp/all"
pick() {  # ENC [FILTER]
  while read -r pixels page enc obj file; do
    [ "$enc" = "$1" ] || continue
    if [ -n "${2:-}" ]; then qpdf --show-object="$obj" "$file" 2>/dev/null | grep -q "/$2" || continue; fi
    echo "$pixels $page $obj $file"; return
  done < "$tmp/all"
}

printf '%-40s %6s %9s %9s %9s %9s %9s %9s\n' image pixels full_ms reduced full+scale peer_full peer_red pdfimages
for kind in jpeg flate; do
  if [ $kind = jpeg ]; then read -r pixels page obj file < <(pick jpeg); else read -r pixels page obj file < <(pick image FlateDecode); fi
  [ -n "${file:-}" ] || continue
  "$BENCH" "$file" "$obj" "$TARGET" --benchmark_min_time=1 --benchmark_format=json > "$tmp/ours.json" 2>/dev/null
  peer_full=- peer_red=-
  if [ $kind = jpeg ]; then
    "$CLI" object "$file" "$obj" --decoded > "$tmp/image.jpg"
    hyperfine -N --warmup 1 --runs 10 --export-json "$tmp/djpeg.json" \
      "djpeg -outfile /dev/null $tmp/image.jpg" "djpeg -scale 1/8 -outfile /dev/null $tmp/image.jpg" >/dev/null 2>&1
    read -r peer_full peer_red < <(python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print(" ".join("%.1f" % (x["mean"]*1000) for x in r))' "$tmp/djpeg.json")
  fi
  hyperfine -N --warmup 1 --runs 5 --export-json "$tmp/pdfimages.json" \
    "pdfimages -f $page -l $page -png $file $tmp/out" >/dev/null 2>&1
  python3 - "$tmp/ours.json" "$tmp/pdfimages.json" "$(basename "$file"):$obj" "$pixels" "$peer_full" "$peer_red" <<'PY'
import json, sys
b = {x["name"]: x["real_time"] for x in json.load(open(sys.argv[1]))["benchmarks"]}
pdfimages = json.load(open(sys.argv[2]))["results"][0]["mean"] * 1000
name, pixels, pf, pr = sys.argv[3], int(sys.argv[4]), sys.argv[5], sys.argv[6]
print(f"{name[:40]:40s} {pixels/1e6:5.1f}M {b['full']:9.1f} {b['reduced']:9.1f} {b['full_then_scaled']:9.1f} {pf:>9s} {pr:>9s} {pdfimages:9.1f}")
ratios = [f"full/pdfimages {b['full']/pdfimages:.2f}", f"reduced/(full+scale) {b['reduced']/b['full_then_scaled']:.2f}"]
if pf != "-":
    ratios += [f"full/djpeg {b['full']/float(pf):.2f}", f"reduced/djpeg-1/8 {b['reduced']/float(pr):.2f}"]
print("   ratios: " + ", ".join(ratios))
PY
done
