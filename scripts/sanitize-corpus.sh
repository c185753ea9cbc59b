#!/usr/bin/env bash
# Runs every PDF of ../shared/corpus once through a whole-file fuzz target of
# the sanitizer build (ASan + UBSan, build-fuzz/ as scripts/fuzz.sh makes it),
# without the target's input cap:
#   scripts/sanitize-corpus.sh fuzz_render_page [RESULTS.tsv]
# The files run in one process (starting an instrumented process per file costs
# more than most files); when a file fails, its report is kept in
# build-fuzz/sanitize-TARGET/<n>.log and a new process goes on with the next
# file. Writes one line per file (file, bytes, milliseconds, result) to
# RESULTS.tsv (default build-fuzz/sanitize-TARGET.tsv). Leaks show at the end
# of a process, so they are charged to its last file. Exits non-zero when any
# file fails.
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
rm -rf "$LOGS"
mkdir -p "$LOGS"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export PAGELARK_FUZZ_MAX_INPUT=0
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0}
# A file taking longer than this counts as a hang.
LIMIT=${PAGELARK_SANITIZE_FILE_SECONDS:-900}

mapfile -d '' FILES < <(find "$CORPUS" -name '*.pdf' -print0 | sort -z)
printf 'file\tbytes\tms\tresult\n' > "$RESULTS"
failed=0
next=0
run=0
while [ "$next" -lt "${#FILES[@]}" ]; do
  run=$((run + 1))
  log=$LOGS/$run.log
  "$BINARY" -rss_limit_mb=4096 -timeout="$LIMIT" -artifact_prefix="$LOGS/$run-" "${FILES[@]:$next}" > "$log" 2>&1
  status=$?
  # Files run in the order given: each finished one has an "Executed" line.
  done_here=0
  while IFS= read -r line; do
    file=${line#Executed }
    ms=${file##* in }
    file=${file% in *}
    printf '%s\t%s\t%s\tok\n' "${file#"$CORPUS"/}" "$(stat -c %s "$file")" "${ms% ms}" >> "$RESULTS"
    done_here=$((done_here + 1))
  done < <(grep '^Executed ' "$log")
  next=$((next + done_here))
  if [ $status -ne 0 ]; then
    failed=1
    if [ "$next" -lt "${#FILES[@]}" ] && ! grep -q "^Executed ${FILES[$next]} " "$log"; then
      # The file that was running when the process stopped.
      printf '%s\t%s\t-\tfail(%s), %s\n' "${FILES[$next]#"$CORPUS"/}" "$(stat -c %s "${FILES[$next]}")" "$status" "$log" >> "$RESULTS"
      next=$((next + 1))
    else
      # Every file ran; the report came at the end (a leak).
      sed -i '$ s|\tok$|\tfail('"$status"') at exit, '"$log"'|' "$RESULTS"
    fi
  else
    rm -f "$log"
  fi
done
awk -F'\t' 'NR > 1 { n++; s += $3; if ($4 != "ok") bad++ } END { printf "%d files, %.0f s, %d failing\n", n, s / 1000, bad }' "$RESULTS"
exit $failed
