#!/bin/bash
# The wave pass of every bench wave scene, measured by a velmora-tool:
#   bench/wave-scenes.sh [TOOL] [THREADS] [FRAMES]
# writes the scenes once into $VELMORA_SCENE_DIR (default /tmp/velmora-wave-scenes,
# by velmora-bench-scenes next to TOOL) and prints one line per scene: the
# medians of the wave pass and of the whole frame in milliseconds of wall
# time, and of the wave pass in CPU milliseconds of the rendering thread
# (steadier on a busy machine; with one thread it is the whole pass).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$here/build/velmora-tool}
threads=${2:-1}
frames=${3:-200}
scenes=${VELMORA_SCENE_DIR:-/tmp/velmora-wave-scenes}
writer=$(dirname "$tool")/velmora-bench-scenes
if [ ! -f "$scenes/waves-mixed.zqp" ]; then
  echo "writing the wave scenes into $scenes ..." >&2
  "$writer" waves "$scenes" >/dev/null
fi
printf '%-22s %10s %10s %12s\n' scene waves_ms frame_ms waves_cpu_ms
for f in "$scenes"/waves-*.zqp; do
  name=$(basename "$f" .zqp)
  out=$("$tool" bench "$f" --threads "$threads" --frames "$frames")
  line=$(grep '^frame_ms=' <<<"$out")
  waves=$(sed 's/.*waves_ms=\([0-9.]*\).*/\1/' <<<"$line")
  frame=$(sed 's/.*frame_ms=\([0-9.]*\).*/\1/' <<<"$line")
  cpu=$(grep '^median CPU' <<<"$out" | sed 's/.*wave pass \([0-9.]*\) ms.*/\1/')
  printf '%-22s %10s %10s %12s\n' "${name#waves-}" "$waves" "$frame" "$cpu"
done
