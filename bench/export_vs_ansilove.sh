#!/bin/sh
# Whole-process speed of `viewer --export` against Debian's ansilove on the
# same art: one 255-row file, and a folder of corpus files (ours in one
# process with --export=DIR/, as for thumbnails of a collection; ansilove,
# which takes one file a run, once per file; and ours once per file too).
# Both draw 9-dot cells (720 pixels wide).
#
# Usage: bench/export_vs_ansilove.sh [VIEWER] [CORPUS_DIR]
#   VIEWER      the viewer binary (default: build/bin/viewer); build it
#               optimised (RelWithDebInfo or Release) for figures
#   CORPUS_DIR  art files (default: ../shared/corpus/ansi)
# Uses hyperfine when installed (apt-get install hyperfine), else a loop
# timed with date.
set -eu

cd "$(dirname "$0")/.."
viewer=${1:-build/bin/viewer}
corpus=${2:-../shared/corpus/ansi}
tall=art/samples/DESCENT.ANS  # 300 rows deep: the canvas's 255 rows

for tool in "$viewer" ansilove; do
  command -v "$tool" >/dev/null 2>&1 || { echo "not found: $tool" >&2; exit 1; }
done
viewer=$(command -v "$viewer")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The corpus's art files (not the notes about them).
mkdir "$work/corpus"
for f in "$corpus"/*; do
  case $f in *.tsv|*.md) continue ;; esac
  [ -f "$f" ] && cp "$f" "$work/corpus/"
done
files=$(ls "$work/corpus" | wc -l)
mkdir "$work/ours" "$work/theirs"

cat >"$work/ours-each.sh" <<SCRIPT
for f in "$work/corpus"/*; do "$viewer" --export="$work/ours/" "\$f" || true; done
SCRIPT
cat >"$work/theirs-each.sh" <<SCRIPT
for f in "$work/corpus"/*; do ansilove -q -b 9 -o "$work/theirs/\$(basename "\$f").png" "\$f" >/dev/null || true; done
SCRIPT

ours_tall="'$viewer' --export='$work/tall.png' '$tall'"
theirs_tall="ansilove -q -b 9 -o '$work/tall-al.png' '$tall'"
ours_folder="'$viewer' --export='$work/ours/' '$work'/corpus/* || true"
ours_each="sh '$work/ours-each.sh'"
theirs_each="sh '$work/theirs-each.sh'"

# Mean seconds of a command.
measure() {
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --warmup 3 --min-runs "$2" --export-json "$work/h.json" -N "$1" >/dev/null 2>&1 ||
      hyperfine --warmup 3 --min-runs "$2" --export-json "$work/h.json" "$1" >/dev/null 2>&1
    sed -n 's/.*"mean": *\([0-9.e-]*\).*/\1/p' "$work/h.json" | head -n 1
  else
    start=$(date +%s%N)
    i=0
    while [ $i -lt "$2" ]; do sh -c "$1" >/dev/null 2>&1; i=$((i + 1)); done
    end=$(date +%s%N)
    echo "$start $end $2" | awk '{printf "%.6f\n", ($2 - $1) / 1e9 / $3}'
  fi
}

report() {  # name ours theirs
  awk -v name="$1" -v a="$2" -v b="$3" 'BEGIN {
    printf "%-34s ours %8.2f ms   ansilove %8.2f ms   ansilove/ours %5.1fx\n", name, a * 1000, b * 1000, b / a }'
}

echo "viewer: $viewer"
echo "ansilove: $(command -v ansilove)"
echo "255-row file: $tall; corpus: $files files from $corpus"
t_ours=$(measure "$ours_tall" 30)
t_theirs=$(measure "$theirs_tall" 30)
report "255-row file, one process" "$t_ours" "$t_theirs"
t_folder=$(measure "$ours_folder" 10)
t_theirs_each=$(measure "$theirs_each" 5)
report "corpus folder (ours: one process)" "$t_folder" "$t_theirs_each"
t_each=$(measure "$ours_each" 5)
report "corpus folder, a process a file" "$t_each" "$t_theirs_each"
t_version=$(measure "'$viewer' --version" 30)
awk -v v="$t_version" 'BEGIN { printf "viewer --version (start-up alone)   %8.2f ms\n", v * 1000 }'
