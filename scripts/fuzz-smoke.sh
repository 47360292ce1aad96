#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a short,
# bounded time from its seed corpus in fuzz/corpus/<target>.
#
#   scripts/fuzz-smoke.sh                 every target, 20 s each
#   FUZZ_SECONDS=1800 FUZZ_FORKS=4 scripts/fuzz-smoke.sh fuzz_music
#
# FUZZ_SECONDS  time per target (default 20)
# FUZZ_FORKS    worker processes per target (libFuzzer -fork; default 1)
# FUZZ_BUILD    build folder (default build-fuzz)
# The corpus a run grows is kept in $FUZZ_BUILD/corpus/<target>, a fault's
# input in $FUZZ_BUILD/findings/<target>-crash-... . Ends non-zero when a
# target finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
forks="${FUZZ_FORKS:-1}"
build="${FUZZ_BUILD:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build" -DTMA_BUILD_FUZZ=ON -DTMA_BUILD_TESTS=OFF \
  -DTMA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

mkdir -p "$build/findings"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  seeds=()
  [[ -d "fuzz/corpus/$target" ]] && seeds=("fuzz/corpus/$target")
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536
           -artifact_prefix="$build/findings/$target-" -print_final_stats=1)
  [[ "$forks" -gt 1 ]] && options+=(-fork="$forks")
  echo "== $target: ${seconds}s"
  if ! "$build/bin/$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$build/findings/$target.log" 2>&1; then
    echo "!! $target found a fault; see $build/findings/$target.log"
    tail -n 40 "$build/findings/$target.log"
    status=1
  fi
  grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|cov:' "$build/findings/$target.log" | tail -n 2 || true
done
exit "$status"
