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
  # Every art file of the corpus exported in one run, 9-dot and 8-dot.
  local art=()
  for file in "$corpus"/*; do
    case $file in *.tsv | *.md) continue ;; esac
    [ -f "$file" ] && art+=("$file")
  done
  "$bin/viewer" --export="$out/corpus-export/" "${art[@]}" >/dev/null 2>&1 || true
  "$bin/viewer" --export="$out/corpus-export-8/" --font-width=8 "${art[@]}" >/dev/null 2>&1 || true
  "$bin/viewer" "${common[@]}" --keys='@20 Down +10 Down +10 Enter +200 Esc +20 Esc' \
    --shot=15:"$out/browser.15.png" --shot=35:"$out/browser.35.png" \
    --frame-log="$out/browser.frames" --wav="$out/browser.wav" --max-frames=2000 \
    -- art/samples/ >"$out/browser.stdout" 2>"$out/browser.stderr" || echo "exit $?" >>"$out/browser.stdout"
  # The formats corpus exported as the viewer reads it today.
  local formats=()
  for file in ../shared/corpus/formats/*; do
    case $file in *.tsv | *.md) continue ;; esac
    [ -f "$file" ] && formats+=("$file")
  done
  [ ${#formats[@]} -eq 0 ] || "$bin/viewer" --export="$out/formats-export/" "${formats[@]}" >/dev/null 2>&1 || true
  # A drawing taller than text memory (the extended-memory canvas streamed
  # through the ring), wide art panned, a modem-speed playback, LF line ends.
  local tall=$out/tall.ans
  python3 -c '
import sys
rows = []
for r in range(2000):
    rows.append("\x1b[%d;%dm%04d %s" % (30 + r % 8, 40 + (r // 8) % 8, r, "#" * (r % 70)))
sys.stdout.write("\r\n".join(rows))' >"$tall"
  "$bin/viewer" "${common[@]}" --rows=all --keys='@60 End +200 PgUp +100 Home +200 Esc' \
    --shot=150:"$out/tall.150.png" --shot=400:"$out/tall.400.png" --dump=300:"$out/tall.300.mem" \
    --frame-log="$out/tall.frames" --max-frames=2000 -- "$tall" >"$out/tall.stdout" 2>"$out/tall.stderr" \
    || echo "exit $?" >>"$out/tall.stdout"
  "$bin/viewer" --rows=all --export="$out/tall.export.png" "$tall" >/dev/null 2>&1 || true
  rm -f "$tall"
  local run
  for run in "logoff.132.ans|--keys=@60 Right +40 Right +40 End +100 Left +100 Esc" \
    "splash.132.ans|--width=160|--keys=@60 Right +60 Down +100 Esc" \
    "tetris.ans|--line-ends=auto|--keys=@60 Down +100 Esc" \
    "LDA-GARFIELD.ANS|--baud=9600|--keys=@400 Esc" \
    "CC-ICE1.ICE|--sauce-flags=off|--keys=@60 Down +100 Esc"; do
    file=$corpus/${run%%|*}
    [ -f "$file" ] || continue
    name=variant-$(basename "$file")
    IFS='|' read -r -a extra <<<"${run#*|}"
    "$bin/viewer" "${common[@]}" "${extra[@]}" --shot=100:"$out/$name.100.png" \
      --shot=250:"$out/$name.250.png" --dump=200:"$out/$name.200.mem" --frame-log="$out/$name.frames" \
      --max-frames=1500 -- "$file" >"$out/$name.stdout" 2>"$out/$name.stderr" || echo "exit $?" >>"$out/$name.stdout"
  done
  "$bin/logoshow" --frontend=headless --keys='@400 Space' --shot=3:"$out/logoshow.3.png" \
    --shot=300:"$out/logoshow.300.png" --dump=100:"$out/logoshow.100.mem" \
    --frame-log="$out/logoshow.frames" --wav="$out/logoshow.wav" \
    >"$out/logoshow.stdout" 2>"$out/logoshow.stderr" || echo "exit $?" >>"$out/logoshow.stdout"
  # Messages that name an output name it by the record's folder: compared as OUT.
  sed -i "s#$out#OUT#g" "$out"/*.stderr
}

# Compares two records: every file of the reference must be in the fresh
# record with the same content. PNG files are the same when they show the
# same image: the same header (size, bit depth, colour type), palette and
# rows after undoing the row filters, whatever the encoder's compression
# and filter choices. Files only in the fresh record (outputs that a newer
# version of this script records) are counted, not compared.
compare() {
  python3 - "$1" "$2" <<'PYTHON'
import os, struct, sys, zlib

def png_image(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, header, palette, idat = 8, None, b"", []
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR": header = body
        elif kind == b"PLTE": palette = body
        elif kind == b"IDAT": idat.append(body)
        elif kind == b"IEND": break
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    if interlace:
        return None
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bpp = max(1, channels * depth // 8)
    stride = (width * channels * depth + 7) // 8
    raw = zlib.decompress(b"".join(idat))
    rows, prior = [], bytes(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride): line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            for i in range(stride): line[i] = (line[i] + prior[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prior[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b, c = prior[i], prior[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prior = line
    return (width, height, depth, colour, palette, b"".join(rows))

reference, fresh = sys.argv[1], sys.argv[2]
differ, compared = [], 0
for root, _, files in os.walk(reference):
    for name in sorted(files):
        relative = os.path.relpath(os.path.join(root, name), reference)
        ours = os.path.join(fresh, relative)
        compared += 1
        if not os.path.exists(ours):
            differ.append(relative + ": missing")
            continue
        a, b = open(os.path.join(reference, relative), "rb").read(), open(ours, "rb").read()
        if a == b:
            continue
        if name.endswith(".png") and png_image(os.path.join(reference, relative)) == png_image(ours):
            continue
        differ.append(relative + ": differs")
new = sum(len(files) for _, _, files in os.walk(fresh)) - compared
for line in differ:
    print(line, file=sys.stderr)
if differ:
    print("outputs differ (the reference is %s): %d of %d files" % (reference, len(differ), compared), file=sys.stderr)
    sys.exit(1)
print("outputs identical: %d files (PNG images compared as images)%s" % (
    compared, ", %d not in the reference" % new if new > 0 else ""))
PYTHON
}

case $mode in
  record) record "$reference" ;;
  check)
    fresh=$(mktemp -d)
    trap 'rm -rf "$fresh"' EXIT
    record "$fresh"
    compare "$reference" "$fresh"
    ;;
  *) echo "usage: $0 record|check DIR [BUILD]" >&2; exit 2 ;;
esac
