#!/usr/bin/env bash
# Runs every PDF of ../shared/corpus once through a whole-file fuzz target of
# the sanitizer build (ASan + UBSan, build-fuzz/ as scripts/fuzz.sh makes it),
# one process per file, without the target's input cap:
#   scripts/sanitize-corpus.sh fuzz_render_page [RESULTS.tsv]
# Writes one line per file (file, bytes, seconds, result) to RESULTS.tsv
# (default build-fuzz/sanitize-TARGET.tsv) and the reports of failing files to
# build-fuzz/sanitize-TARGET/<name>.log. Exits non-zero when any file fails.
set -uo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:?usage: scripts/sanitize-corpus.sh TARGET [RESULTS.tsv]}
BUILD_DIR=${PAGELARK_FUZZ_BUILD_DIR:-build-fuzz}
BINARY=$BUILD_DIR/tests/fuzz/$TARGET
RESULTS=${2:-$BUILD_DIR/sanitize-$TARGET.tsv}
LOGS=$BUILD_DIR/sanitize-$TARGET
CORPUS=${PAGELARK_CORPUS:-../shared/corpus}
[ -x "$BINARY" ] || { echo "$BINARY is not built (scripts/fuzz.sh $TARGET 0 builds it)" >&2; exit 2; }
[ -d "$CORPUS" ] || { echo "no corpus at $CORPUS" >&2; exit 2; }
mkdir -p "$LOGS"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export PAGELARK_FUZZ_MAX_INPUT=0
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# A file taking longer than this counts as a hang.
LIMIT=${PAGELARK_SANITIZE_FILE_SECONDS:-900}

printf 'file\tbytes\tseconds\tresult\n' > "$RESULTS"
failed=0
while IFS= read -r -d '' file; do
  name=$(echo "${file#"$CORPUS"/}" | tr '/' '_')
  start=$(date +%s.%N)
  timeout "$LIMIT" "$BINARY" -rss_limit_mb=4096 -artifact_prefix="$LOGS/" -timeout="$LIMIT" "$file" > "$LOGS/$name.log" 2>&1
  status=$?
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
  if [ $status -eq 0 ]; then
    result=ok
    rm -f "$LOGS/$name.log"
  elif [ $status -eq 124 ]; then
    result=hang; failed=1
  else
    result="fail($status)"; failed=1
  fi
  printf '%s\t%s\t%.1f\t%s\n' "${file#"$CORPUS"/}" "$(stat -c %s "$file")" "$seconds" "$result" >> "$RESULTS"
done < <(find "$CORPUS" -name '*.pdf' -print0 | sort -z)
awk -F'\t' 'NR > 1 { n++; s += $3; if ($4 != "ok") bad++ } END { printf "%d files, %.0f s, %d failing\n", n, s, bad }' "$RESULTS"
exit $failed
