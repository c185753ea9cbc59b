#!/usr/bin/env bash
# Runs tests or a command under the thread sanitizer, from build-tsan/ (or
# $PAGELARK_BUILD_DIR), with the suppressions for system libraries and every
# report kept (the sanitizer goes on after the first one).
#   scripts/tsan.sh                 configures and builds build-tsan/, then the threaded tests
#   scripts/tsan.sh -R CorpusThreads  any ctest arguments instead of the default set
#   scripts/tsan.sh -- CMD ARGS...  a command (e.g. build-tsan/tools/pagelark-cli render ...)
# Reports go to $PAGELARK_TSAN_LOG (default build-tsan/tsan-reports/report.PID).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
export PAGELARK_BUILD_DIR=${PAGELARK_BUILD_DIR:-build-tsan}
LOG=${PAGELARK_TSAN_LOG:-$ROOT/$PAGELARK_BUILD_DIR/tsan-reports/report}
mkdir -p "$(dirname "$LOG")"
export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:suppressions=$ROOT/scripts/tsan-suppressions.txt:log_path=$LOG${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [ "${1:-}" = "--" ]; then
  shift
  exec "$@"
fi
scripts/build.sh -DPAGELARK_SANITIZE=thread
rm -f "$LOG".*
cd "$PAGELARK_BUILD_DIR"
if [ $# -eq 0 ]; then
  # Everything that loads, renders or recognises pages on several threads.
  set -- -R "CorpusThreads|Parallel|SharedResources|Concurrent|Threads|FromSeveralThreads|ManyThreads|WorkerThread|ViewerSearch|ViewerSelection|ViewerBackgroundService"
fi
status=0
ctest --output-on-failure -j 2 "$@" || status=$?
if ls "$LOG".* > /dev/null 2>&1; then
  echo "thread sanitizer reports: $(grep -l 'WARNING: ThreadSanitizer' "$LOG".* | wc -l) processes, see $(dirname "$LOG")"
  status=1
fi
exit $status
