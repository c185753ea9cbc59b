#!/usr/bin/env bash
# Installs what is missing, builds, and opens the bundled sample document.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR=${PAGELARK_BUILD_DIR:-build}
SAMPLE=resources/samples/pagelark-sample.pdf
if [ -x "$BUILD_DIR/app/pagelark" ]; then
  exec "$BUILD_DIR/app/pagelark" "$SAMPLE" "$@"
fi
# The viewer is not built yet: show what the engine reads from the sample.
exec "$BUILD_DIR/tools/pagelark-cli" info "$SAMPLE" --pages 1-999999
