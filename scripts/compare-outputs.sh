#!/usr/bin/env bash
# Records what the programs show for a fixed set of runs (screenshots, text
# memory, frame logs, audio, exports) and compares two such records, so a
# change that must not alter the picture or the sound can prove it.
#
#   scripts/compare-outputs.sh record DIR [BUILD]   write the outputs into DIR
#   scripts/compare-outputs.sh check DIR [BUILD]    record afresh and compare with DIR
#
# BUILD is the build folder (default build). The runs are headless and
# deterministic: the same build gives the same bytes every time.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:?record or check}
reference=${2:?folder}
build=${3:-build}
bin=$build/bin
corpus=../shared/corpus/ansi

record() {
  local out=$1
  mkdir -p "$out"
  local common=(--frontend=headless --music=build-music-none)
  # The music module built beside the programs, so the audio is compared too.
  local music
  music=$(find "$build" -name zelmuk.hsc -print -quit)
  common=(--frontend=headless "--music=$music")
  local file name
  for file in art/samples/*.ANS "$corpus/LDA-GARFIELD.ANS" "$corpus/BLINK.ANS" "$corpus/AN-D2.ANS"; do
    [ -f "$file" ] || continue
    name=$(basename "$file")
    "$bin/viewer" "${common[@]}" --keys='@700 Down +30 PgDn +40 End +60 Home +20 Esc' \
      --shot=1:"$out/$name.1.png" --shot=40:"$out/$name.40.png" --shot=300:"$out/$name.300.png" \
      --shot=760:"$out/$name.760.png" --dump=320:"$out/$name.320.mem" \
      --frame-log="$out/$name.frames" --wav="$out/$name.wav" --max-frames=3000 \
      -- "$file" >"$out/$name.stdout" 2>"$out/$name.stderr" || echo "exit $?" >>"$out/$name.stdout"
    "$bin/viewer" --export="$out/$name.export.png" "$file" >/dev/null 2>&1 || true
  done
  "$bin/viewer" "${common[@]}" --keys='@20 Down +10 Down +10 Enter +200 Esc +20 Esc' \
    --shot=15:"$out/browser.15.png" --shot=35:"$out/browser.35.png" \
    --frame-log="$out/browser.frames" --wav="$out/browser.wav" --max-frames=2000 \
    -- art/samples/ >"$out/browser.stdout" 2>"$out/browser.stderr" || echo "exit $?" >>"$out/browser.stdout"
  "$bin/logoshow" --frontend=headless --keys='@400 Space' --shot=3:"$out/logoshow.3.png" \
    --shot=300:"$out/logoshow.300.png" --dump=100:"$out/logoshow.100.mem" \
    --frame-log="$out/logoshow.frames" --wav="$out/logoshow.wav" \
    >"$out/logoshow.stdout" 2>"$out/logoshow.stderr" || echo "exit $?" >>"$out/logoshow.stdout"
}

case $mode in
  record) record "$reference" ;;
  check)
    fresh=$(mktemp -d)
    trap 'rm -rf "$fresh"' EXIT
    record "$fresh"
    if diff -r -q "$reference" "$fresh"; then
      echo "outputs identical: $(find "$fresh" -type f | wc -l) files"
    else
      echo "outputs differ (the reference is $reference)" >&2
      exit 1
    fi
    ;;
  *) echo "usage: $0 record|check DIR [BUILD]" >&2; exit 2 ;;
esac
