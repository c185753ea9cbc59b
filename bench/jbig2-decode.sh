#!/usr/bin/env bash
# Decoding the corpus's JBIG2 images: the engine's decoder
# (bench_jbig2_decode) against jbig2dec on the same embedded streams, and
# `pdfimages` writing the image's page. Each image's stream (and globals) is
# cut out with qpdf. Prints CPU milliseconds per image: ours measured inside
# the process over 10 decodes (`ours`) and for a whole run of the tool like
# the peers (`ours_run`, process start included); jbig2dec and pdfimages as
# hyperfine's user + system means of a whole run; then the ratios ours / peer
# (below 1 means we are faster). Not a test.
#   bench/jbig2-decode.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
BENCH="$BUILD/bench/bench_jbig2_decode"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$BENCH" ] || { echo "build first: ninja -C $BUILD bench_jbig2_decode" >&2; exit 1; }
for p in hyperfine jbig2dec pdfimages qpdf python3; do
  command -v $p >/dev/null || { echo "$p missing (scripts/install-deps.sh)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpu_ms() {  # hyperfine JSON -> mean user + system milliseconds
  python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results'][0]; print('%.1f' % ((r['user']+r['system'])*1000))" "$1"
}

printf '%-40s %8s %8s %8s %9s %9s %9s\n' image ours ours_run jbig2dec pdfimages /jbig2dec /pdfimages
find "$CORPUS" -name '*.pdf' -not -path '*/encryption/*' | sort | while read -r file; do
  pdfimages -list "$file" 2>/dev/null | awk 'NR > 2 && $9 == "jbig2" { print $1, $2, $3, $11 }' > "$tmp/list" || continue
  [ -s "$tmp/list" ] || continue
  while read -r page num type obj; do
    if [ "$type" = smask ]; then
      obj=$(qpdf --show-object="$obj" "$file" | grep -o '/SMask [0-9]* 0 R' | awk '{print $2}')
    fi
    key="$(basename "$file" .pdf)-$obj"
    [ -e "$tmp/$key.jb2" ] && continue  # the same image on several pages
    dict=$(qpdf --show-object="$obj" "$file")
    qpdf --show-object="$obj" --raw-stream-data "$file" > "$tmp/$key.raw"
    if echo "$dict" | grep -q FlateDecode; then
      python3 -c "import zlib,sys; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1],'rb').read()))" "$tmp/$key.raw" > "$tmp/$key.jb2"
    else
      mv "$tmp/$key.raw" "$tmp/$key.jb2"
    fi
    globals=-
    g=$(echo "$dict" | grep -o 'JBIG2Globals [0-9]* 0 R' | awk '{print $2}' || true)
    if [ -n "$g" ]; then qpdf --show-object="$g" --filtered-stream-data "$file" > "$tmp/$key.glob"; globals="$tmp/$key.glob"; fi
    peerargs=("$tmp/$key.jb2"); [ "$globals" != - ] && peerargs=("$globals" "$tmp/$key.jb2")
    hyperfine -N -w 1 -r 5 --export-json "$tmp/o.json" "$BENCH $tmp/$key.jb2 $globals" >/dev/null 2>&1
    hyperfine -N -w 1 -r 5 --export-json "$tmp/j.json" "jbig2dec -e -t pbm -o $tmp/j.pbm ${peerargs[*]}" >/dev/null 2>&1
    hyperfine -N -w 1 -r 3 --export-json "$tmp/p.json" "pdfimages -f $page -l $page $file $tmp/p" >/dev/null 2>&1
    ours=$("$BENCH" "$tmp/$key.jb2" "$globals" - 10); run=$(cpu_ms "$tmp/o.json"); jd=$(cpu_ms "$tmp/j.json"); pi=$(cpu_ms "$tmp/p.json")
    printf '%-40s %8.1f %8s %8s %9s %9.2f %9.2f\n' "$key" "$ours" "$run" "$jd" "$pi" \
      "$(python3 -c "print($ours/$jd)")" "$(python3 -c "print($ours/$pi)")"
  done < "$tmp/list"
done
