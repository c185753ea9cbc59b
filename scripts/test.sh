#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh            the CI set (corpus tests run a fixed sample)
#   scripts/test.sh --full     corpus tests over every file of the corpus
#   scripts/test.sh --sanitize unit tests under address+undefined sanitizers (build-asan/)
#   scripts/test.sh -L fonts   any further arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")/.."
SANITIZE=
if [ "${1:-}" = "--full" ]; then
  export PAGELARK_CORPUS_FULL=1
  shift
elif [ "${1:-}" = "--sanitize" ]; then
  # The unit tests (not the corpus) under the address and undefined-behaviour
  # sanitizers, in a build directory of their own.
  SANITIZE=1
  export PAGELARK_BUILD_DIR=${PAGELARK_BUILD_DIR:-build-asan}
  shift
  set -- -LE corpus "$@"
fi
scripts/install-deps.sh
if [ -n "$SANITIZE" ]; then
  scripts/build.sh -DPAGELARK_SANITIZE=ON
else
  scripts/build.sh
fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "${PAGELARK_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)" "$@"
