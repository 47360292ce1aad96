#!/usr/bin/env bash
# The speed targets of the programs, each figure printed beside its target
# and beside the anchor it was measured against in the same run:
#   - `viewer --export` of a 189-row and of a 25-row corpus file against
#     Debian's `ansilove -q -o` on the same file, and of the whole corpus in
#     one process (--export=DIR/) against one ansilove a file: whole
#     processes run alternately, the median of the ratios of their times;
#   - that --version, --help, --export and the headless front end never load
#     SDL2 (LD_DEBUG=files);
#   - the headless viewer at rest in the view: 100,000 frames of a 100-row
#     file after Home;
#   - the terminal front end's automatic pass over 255 rows: the bytes it
#     writes in 5 s (in a pseudo-terminal of 200x60);
#   - bench/programs.sh's CPU shares (sdl under Xvfb, terminal under tmux),
#     each line beside its target.
# With BASELINE_BUILD (a build of the programs from before the change), the
# figures that are judged against today's (the terminal's bytes and tmux's
# CPU) and the headless frame rate are measured for it too, in the same run.
#
# Usage: bench/targets.sh [BUILD_DIR [BASELINE_BUILD_DIR]]   (default: build)
# Environment: PAIRS (30: alternating runs a single-file comparison),
#   PROGRAMS=0 to leave out bench/programs.sh (it takes about two minutes),
#   MEASURE_SECONDS and PACING_SECONDS as bench/programs.sh takes them.
# Needs python3, ansilove; bench/programs.sh needs Xvfb and tmux.
# Build optimised (the default RelWithDebInfo, or Release) for figures, and
# run on an otherwise idle machine: other processes on every core show as
# time in every figure.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
BUILD=${1:-build}
[[ $BUILD = /* ]] || BUILD=$ROOT/$BUILD
BASELINE=${2:-}
[[ -z $BASELINE || $BASELINE = /* ]] || BASELINE=$ROOT/$BASELINE
VIEWER=$BUILD/bin/viewer
CORPUS=$ROOT/../shared/corpus/ansi
PAIRS=${PAIRS:-30}
export PACING_SECONDS=${PACING_SECONDS:-10}
export MEASURE_SECONDS=${MEASURE_SECONDS:-20}
for tool in python3 ansilove; do
  command -v "$tool" >/dev/null || { echo "targets.sh: $tool is needed" >&2; exit 2; }
done
[[ -x $VIEWER ]] || { echo "targets.sh: $VIEWER not built" >&2; exit 2; }

WORK=$(mktemp -d /tmp/tma-targets-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# The corpus's art files (not the notes about them), and a 100-row and a
# 300-row file of colour blocks.
mkdir -p "$WORK/corpus" "$WORK/art"
for f in "$CORPUS"/*; do
  case $f in *.tsv | *.md) continue ;; esac
  [[ -f $f ]] && cp "$f" "$WORK/corpus/"
done
python3 - "$WORK/art" <<'EOF'
import os, sys
for rows in (100, 300):
    lines = []
    for row in range(1, rows + 1):
        cells = "".join("\x1b[1;3%d;4%dm\xdb\xb1" % ((row + i) % 8, i % 8) for i in range(20))
        lines.append(cells + " row %d\r\n" % row)
    open(os.path.join(sys.argv[1], "ROWS%d.ANS" % rows), "wb").write("".join(lines).encode("latin-1"))
EOF

cat >"$WORK/measure.py" <<'EOF'
import json, os, pty, resource, shlex, shutil, signal, statistics, struct, subprocess, sys, termios, fcntl, time

def run(command):
    """Wall and CPU seconds (user + system) of one whole process."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(shlex.split(command), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, close_fds=False)  # close_fds=False: posix_spawn, the least overhead
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

def timed(command):
    """As run(), through hyperfine when it is installed: it starts the
    process itself (-N), without this script's own cost of starting one."""
    if not HYPERFINE:
        return run(command)
    out = os.path.join(WORK, "h.json")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(["hyperfine", "-N", "--runs", "1", "--export-json", out, command],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = json.load(open(out))["results"][0]
    return result["mean"], result["user"] + result["system"]

HYPERFINE = shutil.which("hyperfine") is not None
WORK = os.path.dirname(os.path.abspath(__file__))
mode = sys.argv[1]
if mode == "versus":
    # versus LABEL TARGET PAIRS OURS THEIRS: alternating runs, median of ratios.
    label, target, pairs, ours, theirs = sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
    run(ours); run(theirs)  # warm the caches
    walls, cpus, a_times, b_times = [], [], [], []
    for i in range(pairs):
        if i % 2 == 0:
            a = timed(ours); b = timed(theirs)
        else:
            b = timed(theirs); a = timed(ours)
        walls.append(b[0] / a[0]); cpus.append(b[1] / max(a[1], 1e-6))
        a_times.append(a[0]); b_times.append(b[0])
    ratio = statistics.median(walls)
    print("%-44s %6.1fx less time (CPU %5.1fx)   target >= %4.1fx  %s\n%-44s   ours %7.1f ms, anchor ansilove %7.1f ms (medians, %d pairs)" % (
        label, ratio, statistics.median(cpus), target, "MET" if ratio >= target else "NOT MET",
        "", statistics.median(a_times) * 1000, statistics.median(b_times) * 1000, pairs))
elif mode == "frames":
    # frames LABEL TARGET FRAMES COMMAND: frames per second of a headless run.
    label, target, frames, command = sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    best = min(run(command)[0] for _ in range(3))
    rate = frames / best
    judged = "   target >= %.0f  %s" % (target, "MET" if rate >= target else "NOT MET") if target > 0 else ""
    print("%-44s %9.0f frames/s%s" % (label, rate, judged))
elif mode == "pty-bytes":
    # pty-bytes SECONDS COMMAND...: bytes a program writes to a 200x60 terminal.
    seconds, command = float(sys.argv[2]), sys.argv[3:]
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(sys.stdout.fileno(), termios.TIOCSWINSZ, struct.pack("HHHH", 60, 200, 0, 0))
        os.environ["TERM"] = "xterm-256color"
        os.environ["COLORTERM"] = "truecolor"
        os.execvp(command[0], command)
    total, end = 0, time.monotonic() + seconds
    while time.monotonic() < end:
        import select
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                total += len(os.read(fd, 65536))
            except OSError:
                break
    os.kill(pid, signal.SIGTERM)
    try:
        while os.read(fd, 65536):
            pass
    except OSError:
        pass
    os.waitpid(pid, 0)
    print(total)
EOF
measure() { python3 "$WORK/measure.py" "$@"; }

echo "viewer: $VIEWER${BASELINE:+   baseline: $BASELINE/bin/viewer}"
echo "ansilove: $(command -v ansilove); load average: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) processors"
echo

echo "== --export, whole processes, against ansilove -q -o"
measure versus "189-row file (AN-D2.ANS)" 4 "$PAIRS" \
  "'$VIEWER' --export='$WORK/a.png' '$WORK/corpus/AN-D2.ANS'" \
  "ansilove -q -o '$WORK/b.png' '$WORK/corpus/AN-D2.ANS'"
measure versus "25-row file (US-CANDLES.ANS)" 2.5 "$PAIRS" \
  "'$VIEWER' --export='$WORK/a.png' '$WORK/corpus/US-CANDLES.ANS'" \
  "ansilove -q -o '$WORK/b.png' '$WORK/corpus/US-CANDLES.ANS'"
mkdir -p "$WORK/theirs"
cat >"$WORK/theirs-each.sh" <<SCRIPT
for f in "$WORK/corpus"/*; do ansilove -q -o "$WORK/theirs/\$(basename "\$f").png" "\$f" >/dev/null 2>&1 || true; done
SCRIPT
measure versus "corpus ($(ls "$WORK/corpus" | wc -l) files): --export=DIR/ vs a run a file" 15 \
  "$(( (PAIRS + 5) / 6 ))" \
  "'$VIEWER' --export='$WORK/ours/' '$WORK/corpus'" "sh '$WORK/theirs-each.sh'"

echo
echo "== SDL2 loaded? (LD_DEBUG=files; target: never)"
sdl_check() {  # LABEL ARGS...
  local label=$1
  shift
  local loaded
  loaded=$(cd "$WORK/art" && LD_DEBUG=files "$VIEWER" "$@" 2>&1 >/dev/null </dev/null | grep -c 'file=libSDL2' || true)
  printf '%-44s %s\n' "$label" "$([[ $loaded -eq 0 ]] && echo "not loaded   MET" || echo "LOADED   NOT MET")"
}
sdl_check "viewer --version" --version
sdl_check "viewer --help" --help
sdl_check "viewer --export" --export="$WORK/c.png" "$WORK/art/ROWS100.ANS"
sdl_check "viewer --frontend=headless" --frontend=headless --keys='@5 Esc' --max-frames=50 "$WORK/art/ROWS100.ANS"

echo
echo "== headless at rest in the view: 100,000 frames of a 100-row file after Home"
headless() {  # VIEWER
  echo "'$1' --frontend=headless --keys='@2 Home' --max-frames=100000 '$WORK/art/ROWS100.ANS'"
}
measure frames "viewer" 100000 100000 "$(headless "$VIEWER")"
[[ -n $BASELINE ]] && measure frames "  anchor: baseline viewer" 0 100000 "$(headless "$BASELINE/bin/viewer")"

echo
echo "== terminal front end, automatic pass over 255 rows: bytes written in 5 s (200x60)"
bytes=$(cd "$WORK/art" && measure pty-bytes 5 "$VIEWER" --frontend=terminal "$WORK/art/ROWS300.ANS")
if [[ -n $BASELINE ]]; then
  before=$(cd "$WORK/art" && measure pty-bytes 5 "$BASELINE/bin/viewer" --frontend=terminal "$WORK/art/ROWS300.ANS")
  awk -v a="$bytes" -v b="$before" 'BEGIN { printf "%-44s %10d bytes   anchor baseline %d bytes: %.2f of it   target <= 0.33  %s\n",
    "viewer", a, b, a / b, a / b <= 1 / 3 ? "MET" : "NOT MET" }'
else
  printf '%-44s %10d bytes   (target: a third of the baseline; give BASELINE_BUILD)\n' "viewer" "$bytes"
fi

[[ ${PROGRAMS:-1} = 0 ]] && exit 0
# bench/programs.sh's figures, each beside its target. Its labels name the
# runs; a line for the browser with and without music is judged by its words.
echo
echo "== CPU shares from bench/programs.sh (sdl under Xvfb, terminal under tmux)"
programs() {  # BUILD OUT
  bash "$ROOT/bench/programs.sh" "$1" >"$2" 2>&1 || true
}
programs "$BUILD" "$WORK/programs.txt"
[[ -n $BASELINE ]] && programs "$BASELINE" "$WORK/programs-baseline.txt"
python3 - "$WORK/programs.txt" "${BASELINE:+$WORK/programs-baseline.txt}" <<'EOF'
import re, sys

def sections(path):
    """{(section, label): (own %, server %)} from programs.sh's output."""
    figures, section = {}, ""
    for line in open(path):
        if line.startswith("== "):
            section = "sdl" if "sdl" in line else "terminal" if "terminal" in line else line.strip()
            continue
        m = re.match(r"(.+?)\s+([\d.]+) %\s+\((?:Xvfb|tmux)\s+([\d.]+) %\)", line)
        if m:
            figures[(section, m.group(1).strip())] = (float(m.group(2)), float(m.group(3)))
    return figures

ours = sections(sys.argv[1])
before = sections(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] else {}
targets = [  # section, words in the label, target % of a core, words the label must not hold
    ("sdl", ["browser"], 3.0, ["music"]),
    ("sdl", ["browser", "no music"], 0.3, []),
    ("sdl", ["automatic pass"], 6.0, []),
    ("sdl", ["logoshow"], 4.0, []),
]
for section, words, target, without in targets:
    for (s, label), (own, _) in sorted(ours.items()):
        if s != section or not all(w in label for w in words) or any(w in label for w in without):
            continue
        print("%-44s %6.2f %% of a core   target <= %.1f %%  %s" % (
            "sdl: " + label, own, target, "MET" if own <= target else "NOT MET"))
for line in open(sys.argv[1]):
    if line.startswith("anchor: the OPL alone"):
        share = line.split()[4]
        print("%-44s %6s %% of a core   (the floor of the figures with music on this machine)" % (
            "  anchor: the music's OPL back to back", share))
for (s, label), (own, server) in sorted(ours.items()):
    if s != "terminal" or "automatic pass" not in label:
        continue
    line = "%-44s tmux %6.2f %% of a core" % ("terminal: " + label, server)
    if (s, label) in before:
        was = before[(s, label)][1]
        share = server / was if was > 0 else 0.0
        line += "   anchor baseline %.2f %%: %.2f of it   target <= 0.33  %s" % (
            was, share, "MET" if share <= 1 / 3 else "NOT MET")
    print(line)
if not ours:
    print("bench/programs.sh gave no figures:")
    print(open(sys.argv[1]).read())
EOF
