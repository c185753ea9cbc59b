#!/usr/bin/env bash
# Runs one fuzz target for a while:  scripts/fuzz.sh TARGET SECONDS [libFuzzer options]
#   scripts/fuzz.sh fuzz_flate 1800
#   scripts/fuzz.sh list        the targets
# Builds it with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in build-fuzz/ (installing clang and its runtime first when they
# are missing), seeds a working corpus in build-fuzz/corpus/TARGET from
# tests/fuzz/corpus/TARGET (saved crashes and seeds) and, for the whole-file
# targets, from ../shared/corpus (small files only), and leaves new crashes in
# build-fuzz/crashes/TARGET. A crash found should be fixed, and its input
# added to tests/fuzz/corpus/TARGET so that the replay tests keep it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
if [ "${1:-}" = "list" ]; then
  ls tests/fuzz/fuzz_*.cpp | xargs -n1 basename | sed 's/\.cpp$//'
  exit 0
fi
TARGET=${1:?usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options]}
SECONDS_TO_RUN=${2:?usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options]}
shift 2
[ -f "tests/fuzz/$TARGET.cpp" ] || { echo "no fuzz target $TARGET (scripts/fuzz.sh list)" >&2; exit 2; }

BUILD_DIR=${PAGELARK_FUZZ_BUILD_DIR:-build-fuzz}
PAGELARK_FUZZ_DEPS=1 scripts/install-deps.sh
export CCACHE_BASEDIR=$ROOT
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  # Fuzzing wants speed and usable stacks more than full optimisation.
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DPAGELARK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" > /dev/null
fi
cmake --build "$BUILD_DIR" -j "${PAGELARK_JOBS:-2}" --target "$TARGET"

WORK="$BUILD_DIR/corpus/$TARGET"
CRASHES="$BUILD_DIR/crashes/$TARGET"
mkdir -p "$WORK" "$CRASHES"
SEEDS=()
[ -d "tests/fuzz/corpus/$TARGET" ] && SEEDS+=("tests/fuzz/corpus/$TARGET")
# PDF tokens help the targets whose input is PDF syntax.
DICT=()
case "$TARGET" in
  fuzz_object_parser|fuzz_document_open|fuzz_render_page|fuzz_text|fuzz_content_stream|fuzz_cmap|fuzz_security|\
  fuzz_type1|fuzz_image)
    DICT=(-dict=tests/fuzz/pdf.dict) ;;
esac
# Whole files seed the targets that open documents.
case "$TARGET" in
  fuzz_document_open|fuzz_render_page|fuzz_text)
    if [ -d ../shared/corpus ] && [ -z "$(ls -A "$WORK")" ]; then
      find ../shared/corpus -name '*.pdf' -size -256k -print0 | xargs -0 -r cp -t "$WORK" 2>/dev/null || true
    fi ;;
esac

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0}
exec "$BUILD_DIR/tests/fuzz/$TARGET" -max_total_time="$SECONDS_TO_RUN" -timeout=20 -rss_limit_mb=2560 \
  "${DICT[@]}" -artifact_prefix="$CRASHES/" -print_final_stats=1 "$@" "$WORK" ${SEEDS[@]+"${SEEDS[@]}"}
