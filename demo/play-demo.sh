#!/usr/bin/env bash
# Plays the demo saver OUT/Lake.exe in a window; without a display, renders
# 60 frames of it into OUT/frames instead. OUT defaults to BUILD/demo.
#   demo/play-demo.sh BUILD [OUT]
set -euo pipefail
if [[ $# -lt 1 || $1 == --help ]]; then
  echo "Usage: demo/play-demo.sh BUILD [OUT]   (OUT defaults to BUILD/demo)"
  [[ $# -ge 1 ]] && exit 0 || exit 2
fi
build=$(cd "$1" && pwd)
out=${2:-$build/demo}
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "demo: no display (DISPLAY and WAYLAND_DISPLAY are unset): rendering 60 frames instead of playing"
  rm -rf "$out/frames"
  # Run beside the scene's pictures: the objects find the names stored in
  # the project there, as on the machine that made the saver.
  cd "$out/scene"
  "$build/velmora-tool" render "$out/Lake.scr" --frames 60 --step 80 --out "$out/frames" >/dev/null
  echo "demo: the frames are in $out/frames (frame-0001.png to frame-0060.png)"
else
  echo "demo: playing $out/Lake.exe (close the window to end it)"
  exec "$out/Lake.exe"
fi
