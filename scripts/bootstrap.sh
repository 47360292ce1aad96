#!/usr/bin/env bash
# Installs what the project needs from Debian's packages, then configures and
# builds it into build/ (or the folder given, with further CMake options
# after it). Safe to run again: it only installs what is missing.
#
#   bash scripts/bootstrap.sh [--tests] [BUILD_DIR [CMAKE_OPTIONS...]]
#
# Without --tests: only what building and running the programs need. With
# --tests: the test and benchmark tools as well, and the tests and
# benchmarks are built.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=false
if [ "${1:-}" = "--tests" ]; then
  tests=true
  shift
fi

# Building and running.
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libadplug-dev console-data libarchive-dev libpng-dev libdeflate-dev
  fonts-pc fonts-amiga libfreetype-dev
)
# The tests and benchmarks: GoogleTest and Google Benchmark; tmux for the
# terminal front end's end-to-end tests; desktop-file-utils to check the
# desktop entry; clang and its run-time libraries for the fuzz targets;
# Xvfb, xauth, python3, hyperfine and ansilove for the program-level
# benchmark scripts in bench/.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux desktop-file-utils
  clang libclang-rt-dev
  xvfb xauth python3 hyperfine ansilove
)
if $tests; then packages+=("${test_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

build_dir=${1:-build}
shift || true
# Without --tests only the programs are built, even where GoogleTest and
# Google Benchmark are installed (they would more than double the build).
switches=(-DTMA_BUILD_TESTS=OFF -DTMA_BUILD_BENCH=OFF)
if $tests; then switches=(-DTMA_BUILD_TESTS=ON -DTMA_BUILD_BENCH=ON); fi
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${switches[@]}" "$@"
cmake --build "$build_dir" -j"$(nproc)"
