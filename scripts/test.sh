#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh            the CI set (corpus tests run a fixed sample)
#   scripts/test.sh --full     corpus tests over every file of the corpus
#   scripts/test.sh -L fonts   any further arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--full" ]; then
  export PAGELARK_CORPUS_FULL=1
  shift
fi
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "${PAGELARK_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)" "$@"
