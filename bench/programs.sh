#!/usr/bin/env bash
# Program-level figures of the real programs in real time:
#   - CPU time per second of wall time (all threads, audio included) of the
#     browser waiting for a key, the scroller's automatic pass over a 255-row
#     file (and, in the sdl front end, over 819 rows: 20 s, long enough to
#     hold five of the music's four-second runs of work, where 5.5 s holds
#     one or two) and logoshow's bars, in the sdl front end under Xvfb and in
#     the terminal front end under tmux; the display server's own share
#     beside it;
#   - the anchor of the figures with music: what the music's OPL costs on
#     this machine rendered back to back (tma_bench, when it is built);
#   - the sdl front end's frame pacing over 60 s of logoshow (every frame of
#     the bars is a new picture): the spread of the intervals between
#     presented frames and the frames missed;
#   - the time from the start of `viewer FILE` to its first presented frame.
#
# Usage: bench/programs.sh [BUILD_DIR]     (default: build; run from anywhere)
# Environment: PACING_SECONDS (60), MEASURE_SECONDS (20); SDL_ONLY=1 measures
# only the CPU of the sdl front end (for before-and-after runs of it).
# Needs Xvfb, tmux and python3. Sound goes to SDL's "disk" driver writing
# /dev/null, which asks for samples in real time as a sound card does, so the
# music is rendered and counted.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
[[ $BUILD = /* ]] || BUILD=$ROOT/$BUILD
VIEWER=$BUILD/bin/viewer
LOGOSHOW=$BUILD/bin/logoshow
PACING_SECONDS=${PACING_SECONDS:-60}
MEASURE_SECONDS=${MEASURE_SECONDS:-20}
for tool in Xvfb tmux python3; do
  command -v "$tool" >/dev/null || { echo "programs.sh: $tool is needed" >&2; exit 2; }
done
for program in "$VIEWER" "$LOGOSHOW"; do
  [[ -x $program ]] || { echo "programs.sh: $program not built" >&2; exit 2; }
done

WORK=$(mktemp -d /tmp/tma-programs-XXXXXX)
XVFB_PID=
TMUX_SOCKET=tma-programs-$$
cleanup() {
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# The art: a folder for the browser, and a file of 300 lines of colour blocks
# that the viewer cuts to 255 rows.
mkdir -p "$WORK/art"
python3 - "$WORK/art" <<'EOF'
import sys, os
folder = sys.argv[1]
rows = []
for row in range(1, 301):
    cells = "".join("\x1b[1;3%d;4%dm\xdb\xb1" % ((row + i) % 8, i % 8) for i in range(20))
    rows.append(cells + " row %d\r\n" % row)
open(os.path.join(folder, "TALL.ANS"), "wb").write("".join(rows).encode("latin-1"))
for row in range(301, 901):
    cells = "".join("\x1b[1;3%d;4%dm\xdb\xb1" % ((row + i) % 8, i % 8) for i in range(20))
    rows.append(cells + " row %d\r\n" % row)
open(os.path.join(folder, "TALL900.ANS"), "wb").write("".join(rows).encode("latin-1"))
for i in range(12):
    open(os.path.join(folder, "ART%02d.ANS" % i), "wb").write(b"\x1b[1;34mart\r\n")
EOF

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

# A display for the sdl front end.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 50); do [[ -s $WORK/display ]] && break; sleep 0.1; done
exec 3>&-
DISPLAY=:$(head -1 "$WORK/display")
export DISPLAY

# measure.py MODE ...: runs a program and prints its figures.
cat >"$WORK/measure.py" <<'EOF'
import os, signal, statistics, subprocess, sys, time

TICK = os.sysconf("SC_CLK_TCK")

def cpu_seconds(pid):
    """User and system time of a process and all its threads."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK

def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)  # Ctrl-Break for the program
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

def share(pid, settle, seconds, others=()):
    """CPU seconds per wall second of pid (and of `others`) after `settle` s."""
    time.sleep(settle)
    c0 = cpu_seconds(pid)
    o0 = [cpu_seconds(p) for p in others]
    t0 = time.monotonic()
    time.sleep(seconds)
    c1 = cpu_seconds(pid)
    o1 = [cpu_seconds(p) for p in others]
    wall = time.monotonic() - t0
    return (c1 - c0) / wall, [(b - a) / wall for a, b in zip(o0, o1)]

mode = sys.argv[1]
if mode == "cpu-sdl":
    # cpu-sdl LABEL SETTLE SECONDS XVFB_PID COMMAND...
    label, settle, seconds, server = sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
    process = subprocess.Popen(sys.argv[6:], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        own, (display,) = share(process.pid, settle, seconds, [server])
        alive = process.poll() is None
    finally:
        stop(process)
    print("%-34s %6.2f %%   (Xvfb %5.2f %%)%s" % (label, own * 100, display * 100,
          "" if alive else "  ENDED EARLY"))
elif mode == "cpu-pid":
    # cpu-pid LABEL SETTLE SECONDS PID SERVER_PID: a process started elsewhere (tmux)
    label, settle, seconds, pid, server = sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
    own, (display,) = share(pid, settle, seconds, [server])
    print("%-34s %6.2f %%   (tmux %5.2f %%)" % (label, own * 100, display * 100))
elif mode == "pacing":
    # pacing SECONDS LOG COMMAND...
    seconds, log = float(sys.argv[2]), sys.argv[3]
    process = subprocess.Popen(sys.argv[4:], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds + 1.0)
    stop(process)
    # Each line: the present's steady-clock time (ns) and the machine frame.
    presents = [tuple(int(x) for x in line.split()) for line in open(log) if line.strip()]
    # The first second is start-up; the seconds after it are judged.
    start = presents[0][0] + 1_000_000_000
    judged = [p for p in presents if start <= p[0] <= start + seconds * 1e9]
    period = 1000.0 / (28.322e6 / (900 * 449))
    # A frame whose picture equals the one before is not presented (the bars
    # are all black for a while in every swing): the frame numbers say how
    # many frame periods each interval should have lasted.
    pairs = [((b[0] - a[0]) / 1e6, b[1] - a[1]) for a, b in zip(judged, judged[1:])]
    next_frame = [ms for ms, frames in pairs if frames == 1]
    deviation = [ms - frames * period for ms, frames in pairs]
    missed = sum(max(0, round(d / period)) for d in deviation)
    ordered = sorted(next_frame)
    def pct(p):
        return ordered[min(len(ordered) - 1, int(p / 100 * len(ordered)))]
    frames_run = judged[-1][1] - judged[0][1] + 1
    print("machine frames in %.0f s:           %d (%.0f in real time); presented %d" % (
        seconds, frames_run, seconds * 1000 / period, len(judged)))
    print("frame to next frame, mean / stdev: %.3f / %.3f ms (frame %.3f ms, %d intervals)" % (
        statistics.mean(next_frame), statistics.pstdev(next_frame), period, len(next_frame)))
    print("  min / p1 / p99 / max:            %.3f / %.3f / %.3f / %.3f ms" % (
        ordered[0], pct(1), pct(99), ordered[-1]))
    print("spread (p99 - p1):                 %.3f ms" % (pct(99) - pct(1)))
    print("frames missed (late by a frame or more): %d" % missed)
elif mode == "first-frame":
    # first-frame RUNS LOG COMMAND...: start of the process to its first present
    runs, log = int(sys.argv[2]), sys.argv[3]
    times = []
    for _ in range(runs):
        if os.path.exists(log):
            os.remove(log)
        start = time.monotonic_ns()
        process = subprocess.Popen(sys.argv[4:], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        first = None
        while time.monotonic() < deadline and first is None:
            time.sleep(0.005)
            try:
                with open(log) as f:
                    line = f.readline()
                if line.endswith("\n"):
                    first = int(line.split()[0])
            except FileNotFoundError:
                pass
        stop(process)
        if first is not None:
            times.append((first - start) / 1e6)
    if times:
        print("start to first presented frame:    median %.1f ms (min %.1f, max %.1f, %d runs)" % (
            statistics.median(times), min(times), max(times), len(times)))
    else:
        print("start to first presented frame:    no frame presented")
EOF
measure() { python3 "$WORK/measure.py" "$@"; }

echo "== CPU per second of wall time: sdl front end under Xvfb (audio to SDL's disk driver)"
cd "$WORK/art"
measure cpu-sdl "browser waiting for a key" 2 "$MEASURE_SECONDS" "$XVFB_PID" \
  "$VIEWER" --frontend=sdl "$WORK/art/"
measure cpu-sdl "browser waiting, no music" 2 "$MEASURE_SECONDS" "$XVFB_PID" \
  "$VIEWER" --frontend=sdl --music= "$WORK/art/"
# The automatic pass over 255 rows takes 460 frames, 6.6 s; over 819 rows
# 22 s.
measure cpu-sdl "scroller automatic pass, 255 rows" 0.5 5.5 "$XVFB_PID" \
  "$VIEWER" --frontend=sdl "$WORK/art/TALL.ANS"
measure cpu-sdl "scroller automatic pass, 819 rows" 0.5 20 "$XVFB_PID" \
  "$VIEWER" --frontend=sdl --rows=819 "$WORK/art/TALL900.ANS"
measure cpu-sdl "logoshow bars" 1 "$MEASURE_SECONDS" "$XVFB_PID" "$LOGOSHOW" --frontend=sdl
if [[ -x $BUILD/bin/tma_bench ]]; then
  # The floor of the figures with music: 48,000 samples a second of the OPL
  # alone, back to back, as a share of a core.
  (cd "$ROOT" && "$BUILD/bin/tma_bench" --benchmark_filter='BM_MusicRender/1024$' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null) | python3 -c '
import re, sys
for line in sys.stdin:
    m = re.match(r"BM_MusicRender/1024_median.*audio_s_per_cpu_s=([\d.]+)(k?)/s", line)
    if m:
        rate = float(m.group(1)) * (1000 if m.group(2) else 1)
        print("%-34s %6.2f %%   (the music alone, back to back: %.1f s of music a CPU second)" % (
            "anchor: the OPL alone", 100 / rate, rate))
'
fi
[[ ${SDL_ONLY:-} = 1 ]] && exit 0

echo
echo "== CPU per second of wall time: terminal front end in tmux (200x60)"
tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -s bench -x 200 -y 60 "sleep 100000"
TMUX_SERVER=$(tmux -L "$TMUX_SOCKET" display-message -p '#{pid}')
terminal_run() {
  local label=$1 settle=$2 seconds=$3
  shift 3
  tmux -L "$TMUX_SOCKET" new-window -d -t bench -n run "cd '$WORK/art' && exec $*"
  sleep 0.2
  local pid
  pid=$(tmux -L "$TMUX_SOCKET" display-message -p -t bench:run '#{pane_pid}')
  measure cpu-pid "$label" "$settle" "$seconds" "$pid" "$TMUX_SERVER"
  kill -TERM "$pid" 2>/dev/null || true
  sleep 1
  kill -KILL "$pid" 2>/dev/null || true
  tmux -L "$TMUX_SOCKET" kill-window -t bench:run 2>/dev/null || true
}
terminal_run "browser waiting for a key" 2 "$MEASURE_SECONDS" "$VIEWER" --frontend=terminal "$WORK/art/"
terminal_run "scroller automatic pass, 255 rows" 0.3 5.5 "$VIEWER" --frontend=terminal "$WORK/art/TALL.ANS"
terminal_run "logoshow bars" 1 "$MEASURE_SECONDS" "$LOGOSHOW" --frontend=terminal

echo
echo "== Frame pacing of the sdl front end under Xvfb: logoshow, $PACING_SECONDS s"
measure pacing "$PACING_SECONDS" "$WORK/pacing.log" \
  "$LOGOSHOW" --frontend=sdl --pacing-log="$WORK/pacing.log"

echo
echo "== Start-up of the sdl front end"
measure first-frame 7 "$WORK/first.log" \
  "$VIEWER" --frontend=sdl --pacing-log="$WORK/first.log" "$WORK/art/TALL.ANS"
