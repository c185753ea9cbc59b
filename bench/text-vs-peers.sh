#!/usr/bin/env bash
# Text extraction of the largest text documents: `pagelark-cli text` against
# `pdftotext` (plain) and `mutool draw -F txt`, wall-clock and CPU time, as
# ratios ours / peer (below 1 means we are faster); then a search for a word
# that occurs only on the last page of a 1000-page document made by joining
# corpus pages (qpdf). Not a test.
#   bench/text-vs-peers.sh [BUILD_DIR] [COUNT] [THREADS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
COUNT=${2:-4}
THREADS=${3:-1}
CLI="$BUILD/tools/pagelark-cli"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$CLI" ] || { echo "build first: cmake --build $BUILD --target pagelark-cli" >&2; exit 1; }
[ -d "$CORPUS" ] || { echo "no corpus at $CORPUS" >&2; exit 1; }
for tool in hyperfine pdftotext mutool qpdf; do
  command -v $tool >/dev/null || { echo "$tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The text-heavy documents with the most pages (the manifest's "pages" column).
awk -F'\t' 'NR > 1 && $1 ~ /^(realworld|text)\// && $1 !~ /scanned|maps/ {print $6 "\t" $1}' "$CORPUS/MANIFEST.tsv" |
  sort -rn | head -n "$COUNT" | cut -f2 > "$tmp/files"

time_of() {  # command... -> "wall_ms cpu_ms" (median of 3 runs)
  hyperfine -N --warmup 1 --runs 3 --export-json "$tmp/h.json" "$*" >/dev/null 2>&1
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print("%.0f %.0f" % (r["median"]*1000, (r["user"]+r["system"])*1000))' "$tmp/h.json"
}

printf '%-40s %6s %9s %9s %9s %8s %8s %8s %8s\n' file pages ours_ms pdftotxt mutool wall/pt wall/mu cpu/pt cpu/mu
while read -r rel; do
  f="$CORPUS/$rel"
  pages=$(pdfinfo "$f" 2>/dev/null | awk '/^Pages:/ {print $2}')
  read -r ow oc < <(time_of "$CLI" text "$f" -o /dev/null --threads "$THREADS")
  read -r pw pc < <(time_of pdftotext -q "$f" /dev/null)
  read -r mw mc < <(time_of mutool draw -q -F txt -o /dev/null "$f")
  python3 -c 'import sys; n,p,ow,oc,pw,pc,mw,mc=sys.argv[1],sys.argv[2],*map(float,sys.argv[3:]); print("%-40s %6s %9.0f %9.0f %9.0f %8.2f %8.2f %8.2f %8.2f" % (n[:40],p,ow,pw,mw,ow/pw,ow/mw,oc/pc,oc/mc))' \
    "$(basename "$rel")" "$pages" "$ow" "$oc" "$pw" "$pc" "$mw" "$mc"
done < "$tmp/files"

# A 1000-page document whose last page alone holds the word searched for.
src="$CORPUS/realworld/R-fullrefman_2415p.pdf"
last="$CORPUS/xref/classic-table_libreoffice-writer.pdf"
pdftotext -q -l 999 "$src" "$tmp/first999.txt"
word=$(pdftotext -q "$last" - | tr -s '[:space:]' '\n' | grep -E '^[A-Za-z]{6,}$' | while read -r w; do
  grep -qi "$w" "$tmp/first999.txt" || { echo "$w"; break; }; done)
qpdf --empty --pages "$src" 1-999 "$last" 1 -- "$tmp/1000.pdf"
echo
echo "search for \"$word\" (only on page 1000 of 1000):"
read -r sw sc < <(time_of "$CLI" search "$tmp/1000.pdf" "$word")
echo "  pagelark-cli search: ${sw} ms wall, ${sc} ms CPU"
# hyperfine -N splits its command at spaces: the pipeline goes into a script.
printf 'pdftotext -q %s - | grep -c -i %s\n' "$tmp/1000.pdf" "$word" > "$tmp/peer.sh"
read -r gw gc < <(time_of sh "$tmp/peer.sh")
echo "  pdftotext | grep:    ${gw} ms wall, ${gc} ms CPU"
"$CLI" search "$tmp/1000.pdf" "$word" | head -3
