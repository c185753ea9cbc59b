#!/usr/bin/env bash
# Installs everything Pagelark needs to build, test and benchmark on Debian.
# Idempotent: packages already present are left alone and apt is not touched.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # libraries the engine and the platform layer link against
  zlib1g-dev libnss3-dev libxml2-dev libfontconfig-dev
  libjpeg62-turbo-dev libtiff-dev libpng-dev libfreetype-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # fonts used for substitution and in tests
  fonts-urw-base35 fonts-noto-cjk fonts-dejavu-core
  # data tables
  unicode-data poppler-data
  # test peers: run by tests and benchmarks, never linked
  qpdf poppler-utils mupdf-tools libopenjp2-tools jbig2dec libnss3-tools libtiff-tools hyperfine
  libjpeg-turbo-progs
  # looking at the application: a virtual display and screenshots
  xvfb xauth imagemagick
  # checking the desktop entry (desktop-file-validate)
  desktop-file-utils
)
# The fuzz build (scripts/fuzz.sh) alone needs clang and its sanitizer and
# libFuzzer runtimes; the normal build and CI do not.
if [ -n "${PAGELARK_FUZZ_DEPS:-}" ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
