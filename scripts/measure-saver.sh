#!/usr/bin/env bash
# Measures the saver as a person runs it, full screen at 1920x1080 under Xvfb
# (no GPU), for three savers: a still picture, six wave layers, and six wave
# layers with 20 moving objects and snow. For each it tells
#   - the time from start to the first frame on the screen,
#   - CPU use as CPU seconds per wall second of the saver process, read from
#     /proc (robust to other load on the machine), split into the main thread
#     (render + present) and the other threads (objects' workers, wave pass
#     helpers, GIF painters), and the X server's share (what it spends putting
#     the frames on its screen), with the sum of the two,
#   - resident memory (VmRSS, and its peak VmHWM),
#   - where a frame's time goes (render, present, sleep), from the saver's own
#     VELMORA_TIMING report.
# Usage: scripts/measure-saver.sh [SECONDS]   (build first: make build)
set -euo pipefail

usage="Usage: scripts/measure-saver.sh [SECONDS]
Start time, CPU, memory and frame times of the saver at 1920x1080 under Xvfb
(build first: make build).

  SECONDS  how long each saver runs (default 10)
  --help   this text
The build folder is \$BUILD (default build)."
case "${1-}" in -h | --help) echo "$usage"; exit 0 ;; esac
if [ $# -gt 1 ] || { [ $# -eq 1 ] && ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; }; then
  echo "measure-saver.sh: expected at most one whole number of SECONDS, got: $*" >&2
  echo "$usage" >&2
  exit 2
fi

BUILD=${BUILD:-build}
RUN_SECONDS=${1:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-measure-XXXXXX")
xvfb_pid=""
saver_pid=""
cleanup() {
  [ -n "$saver_pid" ] && kill -TERM "$saver_pid" 2>/dev/null && wait "$saver_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$BUILD/velmora-bench-scenes" savers "$work" >/dev/null
mkdir -p "$work/tmp" "$work/run"
chmod 700 "$work/run"

display=$((300 + $$ % 300))
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "$1"; }

echo "Saver at 1920x1080 under Xvfb, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for scene in still waves objects-snow; do
  log="$work/$scene.log"
  start=$(date +%s.%N)
  env DISPLAY=":$display" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=dummy \
    DBUS_SESSION_BUS_ADDRESS=disabled: VELMORA_TIMING=1 "$work/$scene.scr" /S 2>"$log" &
  saver_pid=$!
  for _ in $(seq 400); do grep -q 'first frame shown' "$log" && break; sleep 0.05; done
  shown=$(sed -n 's/^timing: first frame shown at \([0-9.]*\)$/\1/p' "$log")
  first_ms=$(echo "($shown - $start) * 1000" | bc -l)
  sleep 2
  p0=$(cpu_ticks "/proc/$saver_pid/stat"); m0=$(cpu_ticks "/proc/$saver_pid/task/$saver_pid/stat")
  x0=$(cpu_ticks "/proc/$xvfb_pid/stat"); w0=$(date +%s.%N)
  sleep "$RUN_SECONDS"
  p1=$(cpu_ticks "/proc/$saver_pid/stat"); m1=$(cpu_ticks "/proc/$saver_pid/task/$saver_pid/stat")
  x1=$(cpu_ticks "/proc/$xvfb_pid/stat"); w1=$(date +%s.%N)
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$saver_pid/status")
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$saver_pid/status")
  threads=$(ls "/proc/$saver_pid/task" | wc -l)
  kill -TERM "$saver_pid"
  wait "$saver_pid" || true
  saver_pid=""
  wall=$(echo "$w1 - $w0" | bc -l)
  printf '%-13s first frame %6.0f ms | CPU %5.1f %% of a core (main thread %5.1f %%, other %2d threads %5.1f %%) | RSS %4d MB (peak %4d MB)\n' \
    "$scene" "$first_ms" \
    "$(echo "100 * ($p1 - $p0) / $ticks / $wall" | bc -l)" \
    "$(echo "100 * ($m1 - $m0) / $ticks / $wall" | bc -l)" "$((threads - 1))" \
    "$(echo "100 * (($p1 - $p0) - ($m1 - $m0)) / $ticks / $wall" | bc -l)" \
    "$((rss / 1024))" "$((hwm / 1024))"
  printf '              X server %5.1f %% of a core; saver + X server %5.1f %%\n' \
    "$(echo "100 * ($x1 - $x0) / $ticks / $wall" | bc -l)" \
    "$(echo "100 * (($p1 - $p0) + ($x1 - $x0)) / $ticks / $wall" | bc -l)"
  sed -n 's/^timing: \([0-9]* frames.*\)/              \1/p' "$log"
  [ -n "${VERBOSE:-}" ] && sed -n 's/^timing: \([a-z].* at .*ms.*\)/              \1/p' "$log"
  true
done
