#!/usr/bin/env bash
# Renders pages 1-20 of real-world documents at 150 dpi to PPM with
# `pagelark-cli render --threads 1`, `pdftoppm -r 150` and `mutool draw -r 150`,
# runs them interleaved (ROUNDS rounds, median time per tool), and prints per
# document the time ratios (ours / peer: below 1 means we are faster), their
# geometric means, each tool's peak resident memory, and the speed-up of
# `--threads 2`. Not a test.
#   bench/render.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ROUNDS=${2:-3}
CLI="$BUILD/tools/pagelark-cli"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$CLI" ] || { echo "build first: $CLI missing" >&2; exit 1; }
[ -d "$CORPUS/realworld" ] || { echo "no corpus at $CORPUS" >&2; exit 1; }
command -v pdftoppm >/dev/null && command -v mutool >/dev/null ||
  { echo "pdftoppm and mutool needed (scripts/install-deps.sh)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
docs="R-fullrefman freeculture pgfmanual cnbook-chinese lilypond-notation geotopo-lecture"

# One timed run: prints "seconds peak_kb".
measure() {
  local out="$tmp/time"
  /usr/bin/time -f '%e %M' -o "$out" "$@" >/dev/null 2>&1 || true
  cat "$out"
}

printf '%-20s %9s %9s %9s %9s %8s %8s %8s %8s %8s %7s\n' document ours_s ours2_s pdftoppm mutool \
  /poppler /mupdf ours_MB pop_MB mu_MB x2
for d in $docs; do
  f=$(ls "$CORPUS"/realworld/"$d"*.pdf | head -1)
  : > "$tmp/runs"
  for r in $(seq "$ROUNDS"); do
    echo "ours $(measure "$CLI" render "$f" -o "$tmp/o" --pages 1-20 --dpi 150 --format ppm --threads 1)" >> "$tmp/runs"
    echo "pop $(measure pdftoppm -r 150 -f 1 -l 20 "$f" "$tmp/p")" >> "$tmp/runs"
    echo "mu $(measure mutool draw -q -r 150 -o "$tmp/m-%d.ppm" "$f" 1-20)" >> "$tmp/runs"
    echo "ours2 $(measure "$CLI" render "$f" -o "$tmp/o" --pages 1-20 --dpi 150 --format ppm --threads 2)" >> "$tmp/runs"
    rm -f "$tmp"/o-* "$tmp"/p-* "$tmp"/m-*
  done
  python3 - "$tmp/runs" "$d" >> "$tmp/table" <<'PY'
import sys, statistics
runs = {}
for line in open(sys.argv[1]):
    tool, sec, kb = line.split()
    runs.setdefault(tool, []).append((float(sec), int(kb)))
med = {t: statistics.median(s for s, _ in v) for t, v in runs.items()}
mem = {t: max(k for _, k in v) / 1024 for t, v in runs.items()}
print(sys.argv[2], med["ours"], med["ours2"], med["pop"], med["mu"], mem["ours"], mem["pop"], mem["mu"])
PY
done
python3 - "$tmp/table" <<'PY'
import sys, math
rows = [l.split() for l in open(sys.argv[1])]
rp, rm = [], []
for name, ours, ours2, pop, mu, om, pm, mm in rows:
    ours, ours2, pop, mu, om, pm, mm = map(float, (ours, ours2, pop, mu, om, pm, mm))
    rp.append(ours / pop); rm.append(ours / mu)
    print(f"{name:20s} {ours:9.2f} {ours2:9.2f} {pop:9.2f} {mu:9.2f} {ours/pop:8.2f} {ours/mu:8.2f} "
          f"{om:8.1f} {pm:8.1f} {mm:8.1f} {ours/ours2:7.2f}")
g = lambda v: math.exp(sum(map(math.log, v)) / len(v))
print(f"geometric mean of ours/pdftoppm: {g(rp):.2f}   ours/mutool: {g(rm):.2f}")
PY
