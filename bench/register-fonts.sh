#!/usr/bin/env bash
# Registering every font of the largest corpus documents (bench_register_fonts:
# facade, platform registration or substitute, platform font), per font,
# against rendering one page at 150 dpi with `mutool draw`. Prints the fonts,
# the time per font, mutool's time per page and the ratio (per font / page;
# small is good). Not a test.
#   bench/register-fonts.sh [BUILD_DIR] [COUNT]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
COUNT=${2:-5}
BENCH="$BUILD/bench/bench_register_fonts"
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$BENCH" ] || { echo "build first: ninja -C $BUILD bench_register_fonts" >&2; exit 1; }
[ -d "$CORPUS" ] || { echo "no corpus at $CORPUS" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine missing (scripts/install-deps.sh)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
find "$CORPUS" -name '*.pdf' -not -path '*/encryption/*' -not -path '*/malformed/*' -printf '%s %p\n' |
  sort -rn | head -n "$COUNT" | awk '{print $2}' > "$tmp/files"

printf '%-40s %6s %10s %12s %10s\n' file fonts ms/font mutool_ms/pg ratio
while read -r f; do
  QT_QPA_PLATFORM=offscreen "$BENCH" "$f" --benchmark_min_time=1 --benchmark_format=json > "$tmp/ours.json" 2>/dev/null
  hyperfine -N --warmup 1 --runs 5 --export-json "$tmp/mutool.json" "mutool draw -q -r 150 -F png -o $tmp/page.png $f 1" >/dev/null 2>&1
  python3 - "$tmp/ours.json" "$tmp/mutool.json" "$f" <<'PY'
import json, sys, os
b = json.load(open(sys.argv[1]))["benchmarks"][0]
fonts = b["fonts"]
per_font = b["real_time"] / fonts if fonts else 0.0
page = json.load(open(sys.argv[2]))["results"][0]["mean"] * 1000
print(f"{os.path.basename(sys.argv[3])[:40]:40s} {int(fonts):6d} {per_font:10.3f} {page:12.1f} {per_font/page:10.4f}")
PY
done < "$tmp/files"
