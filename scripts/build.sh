#!/usr/bin/env bash
# Configures and builds Pagelark into build/ (or $PAGELARK_BUILD_DIR).
# Extra arguments go to CMake, e.g. scripts/build.sh -DPAGELARK_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${PAGELARK_BUILD_DIR:-build}
# ccache hashes paths relative to the checkout, so clones share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
cmake -S . -B "$BUILD_DIR" -G Ninja "$@" > /dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
